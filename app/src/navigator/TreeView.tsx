import type * as React from "react";
import { ChevronDown, ChevronRight, CircleAlert, Folder, type LucideIcon } from "lucide-react";
import { joinClasses } from "../ui/joinClasses";
import type { TreeNode } from "../stores/treeNode";
import { nodeHasChildren, type NodeState } from "./treeAtoms";
import { TreeSpinner } from "./TreeSpinner";

export interface TreeViewProps {
  node: TreeNode;
  level: number;
  state: NodeState;
  iconMap: Record<string, LucideIcon>;
  /** A click on the row; `clicks` counts the presses of a multi-click (2 on a double-click's second press). */
  onSelect: (node: TreeNode, clicks: number) => void;
  onExpand: (node: TreeNode) => void;
  onDoubleClick: (node: TreeNode) => void;
  onContextMenu: (node: TreeNode, event: React.MouseEvent) => void;
  loadChildren: (node: TreeNode) => Promise<void>;
  renderBadge?: (node: TreeNode, state: NodeState) => React.ReactNode;
  renderMeta?: (node: TreeNode, state: NodeState) => React.ReactNode;
  /** Replaces what the row shows inside its frame (indent, focus ring, selection), e.g. for action rows. */
  renderContent?: (node: TreeNode, state: NodeState) => React.ReactNode;
  renderIcon?: (node: TreeNode, state: NodeState) => React.ReactNode;
  getNodeClassName?: (node: TreeNode, state: NodeState) => string | undefined;
  shouldHideChevron?: (node: TreeNode, level: number) => boolean;
  getIconSize?: (node: TreeNode, level: number) => number;
  FallbackIcon?: LucideIcon;
}

/** One generic row of the tree; its children are rows of their own, one level deeper. */
export function TreeView(props: TreeViewProps) {
  const { node, level, state, iconMap, onSelect, onExpand, onDoubleClick, onContextMenu } = props;
  const withChildren = nodeHasChildren(node, state);
  const open = state.isExpanded && withChildren;
  const hideChevron = props.shouldHideChevron?.(node, level) ?? false;
  const iconSize = props.getIconSize?.(node, level) ?? 16;
  const Icon = iconMap[node.icon] ?? props.FallbackIcon ?? Folder;
  const content = props.renderContent?.(node, state);

  return (
    <div
      role="treeitem"
      aria-level={level + 1}
      aria-selected={state.isSelected}
      aria-expanded={withChildren ? state.isExpanded : undefined}
      aria-busy={state.isLoading || undefined}
      data-testid="tree-node"
      data-node-id={node.id}
      data-node-type={node.type}
    >
      <div
        data-testid="tree-row"
        className={joinClasses(
          "group/row flex min-h-8 cursor-pointer items-center gap-1.5 rounded-sm pr-2 text-sm select-none",
          "hover:bg-accent",
          open && "bg-muted",
          state.isSelected && "bg-primary/15",
          state.isFocused && "outline-2 outline-ring -outline-offset-2",
          props.getNodeClassName?.(node, state),
        )}
        style={{ paddingLeft: level * 12 + 4 }}
        onClick={(e) => onSelect(node, e.detail)}
        onDoubleClick={() => onDoubleClick(node)}
        onContextMenu={(e) => {
          e.preventDefault();
          onContextMenu(node, e);
        }}
      >
        {content ?? (
          <>
            {/* A row without children keeps the expander's room, not its button: most rows are such leaves. */}
            {!hideChevron && !withChildren && <span className="size-4 shrink-0" />}
            {!hideChevron && withChildren && (
              <button
                type="button"
                tabIndex={-1}
                aria-label={state.isExpanded ? "Collapse" : "Expand"}
                data-testid="tree-expander"
                className="flex size-4 shrink-0 items-center justify-center"
                onClick={(e) => {
                  e.stopPropagation();
                  onExpand(node);
                }}
                onDoubleClick={(e) => e.stopPropagation()}
              >
                {state.isLoading ? (
                  <TreeSpinner className="size-3.5" />
                ) : state.isExpanded ? (
                  <ChevronDown className="size-3.5" />
                ) : (
                  <ChevronRight className="size-3.5" />
                )}
              </button>
            )}
            {props.renderIcon?.(node, state) ?? <Icon className="shrink-0" style={{ width: iconSize, height: iconSize }} aria-hidden />}
            {hideChevron && state.isLoading && <TreeSpinner className="size-3.5 shrink-0" label="Loading" />}
            <span className="min-w-0 flex-1 truncate" title={node.name} data-testid="tree-node-name">
              {node.name}
            </span>
            {props.renderBadge?.(node, state)}
            {props.renderMeta?.(node, state)}
            {state.error !== undefined && (
              <span title={state.error} data-testid="tree-node-error" aria-label={state.error} className="shrink-0 text-destructive">
                <CircleAlert className="size-3.5" />
              </span>
            )}
          </>
        )}
      </div>
    </div>
  );
}
