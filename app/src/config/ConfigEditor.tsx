import { ChevronDown, ChevronRight, Info, Loader2, RotateCcw } from "lucide-react";
import type { ConfigEntry } from "../bridge/types";
import { Badge, Button, Input, WithTooltip, joinClasses } from "../ui";
import { changedInGroup, configInfoLine, groupConfigs, isChanged } from "./configChanges";
import { formatConfigValue } from "./formatConfigValue";
import { topicConfigInfo } from "./topicConfigCatalog";
import type { ConfigEditorState } from "./useConfigEditor";
import { Banner } from "./Banner";

function humanised(value: string, name: string) {
  return formatConfigValue(value, topicConfigInfo(name)?.unit);
}

function ValueWithHuman({ value, name }: { value: string; name: string }) {
  const human = humanised(value, name);
  return (
    <>
      {value}
      {human !== null && ` (${human})`}
    </>
  );
}

const shownValue = (entry: ConfigEntry, editor: ConfigEditorState) => editor.edits.get(entry.name) ?? entry.value;

// Every row gives its humanised text the width of the longest one in the editor,
// so the boxes line up and no text is cut; only a text longer than the cap (a
// typed fraction) wraps.
const HUMAN_WIDTH_CAP = 32;

function humanWidth(editor: ConfigEditorState): number {
  let longest = 0;
  for (const entry of editor.configs) longest = Math.max(longest, humanised(shownValue(entry, editor), entry.name)?.length ?? 0);
  return Math.min(longest, HUMAN_WIDTH_CAP);
}

interface SettingRowProps {
  entry: ConfigEntry;
  editor: ConfigEditorState;
  readOnly: boolean;
  humanChars: number;
}

function SettingRow({ entry, editor, readOnly, humanChars }: SettingRowProps) {
  const info = topicConfigInfo(entry.name);
  const edit = editor.edits.get(entry.name);
  const shown = shownValue(entry, editor);
  const changed = isChanged(entry, editor.edits);
  const human = humanised(shown, entry.name);
  return (
    <div data-testid="config-row" data-name={entry.name} className="flex items-center gap-2 px-3 py-1.5">
      <div className="flex w-[45%] min-w-0 items-center gap-1.5">
        <span title={entry.name} className={joinClasses("truncate font-mono text-xs", changed && "font-semibold text-primary")}>
          {entry.name}
        </span>
        {info && (
          <WithTooltip
            tip={
              <div className="max-w-xs">
                <div>{info.description}</div>
                <div className="mt-1 opacity-80">{configInfoLine(entry.name)}</div>
              </div>
            }
          >
            <span data-testid="config-info" className="text-muted-foreground">
              <Info className="size-3.5" />
            </span>
          </WithTooltip>
        )}
        {!entry.isDefault && (
          <Badge variant="secondary" className="px-1 py-0 text-[10px]">
            CUSTOM
          </Badge>
        )}
      </div>
      <Input
        data-testid="config-input"
        aria-label={entry.name}
        value={shown}
        disabled={readOnly || editor.saving}
        onChange={(e) => editor.edit(entry.name, e.target.value)}
        className={joinClasses(
          "h-7 flex-1 font-mono text-xs",
          entry.isDefault && edit === undefined && "text-muted-foreground",
          changed && "border-primary",
        )}
      />
      <span
        data-testid="config-human"
        title={human ?? undefined}
        style={{ width: `${humanChars}ch` }}
        className="shrink-0 font-mono text-xs text-muted-foreground [overflow-wrap:anywhere]"
      >
        {human}
      </span>
      {changed && !readOnly && (
        <WithTooltip tip="Revert to current value">
          <Button
            data-testid="config-revert"
            variant="ghost"
            size="icon-sm"
            aria-label="Revert to current value"
            disabled={editor.saving}
            onClick={() => editor.revert(entry.name)}
          >
            <RotateCcw />
          </Button>
        </WithTooltip>
      )}
    </div>
  );
}

/** The grouped settings, then the failure lines of the last save and the review list. */
export function ConfigEditorBody({ editor, readOnly }: { editor: ConfigEditorState; readOnly: boolean }) {
  const groups = groupConfigs(editor.configs);
  const humanChars = humanWidth(editor);
  return (
    <div className="flex flex-col gap-3">
      {groups.map((group) => {
        const open = !editor.collapsed.has(group.id);
        const changed = changedInGroup(group, editor.edits);
        return (
          <section key={group.id} data-testid="config-group" data-group={group.id} className="rounded-md border">
            <button
              type="button"
              className="flex w-full items-center gap-1.5 px-3 py-2 text-left text-sm font-medium hover:bg-accent"
              onClick={() => editor.toggleGroup(group.id)}
            >
              {open ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
              <span>{group.label}</span>
              <span className="text-muted-foreground">({group.entries.length})</span>
              {changed > 0 && <span className="ml-auto text-xs text-primary">{changed} changed</span>}
            </button>
            {open && (
              <div className="divide-y border-t">
                {group.entries.map((entry) => (
                  <SettingRow key={entry.name} entry={entry} editor={editor} readOnly={readOnly} humanChars={humanChars} />
                ))}
              </div>
            )}
          </section>
        );
      })}
      {editor.failures.length > 0 && (
        <Banner tone="error" data-testid="config-failures">
          <div className="font-medium">Some configs failed to save:</div>
          {editor.failures.map((line) => (
            <div key={line} data-testid="config-failure" className="font-mono text-xs">
              {line}
            </div>
          ))}
        </Banner>
      )}
      {editor.review && editor.changes.length > 0 && (
        <div data-testid="config-review" className="rounded-md border bg-muted/50 p-3 text-sm">
          <div className="mb-1 font-medium">Changes to apply:</div>
          {editor.changes.map((c) => (
            <div key={c.key} className="font-mono text-xs">
              {c.key}: <s className="text-muted-foreground"><ValueWithHuman value={c.oldValue} name={c.key} /></s> →{" "}
              <ValueWithHuman value={c.newValue} name={c.key} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

/** "Saving n/m...", then Review or, in review, Confirm Save. */
export function ConfigSaveControls({ editor, onConfirm }: { editor: ConfigEditorState; onConfirm: () => void }) {
  const n = editor.changes.length;
  return (
    <div className="flex items-center gap-3">
      {editor.progress && (
        <span data-testid="config-progress" className="flex items-center gap-1.5 text-sm text-muted-foreground">
          <Loader2 className="size-4 animate-spin" />
          Saving {editor.progress.current}/{editor.progress.total}...
        </span>
      )}
      {n > 0 &&
        (editor.review ? (
          <Button data-testid="config-confirm" size="sm" disabled={editor.saving} onClick={onConfirm}>
            Confirm Save ({n})
          </Button>
        ) : (
          <Button data-testid="config-review-button" size="sm" variant="outline" disabled={editor.saving} onClick={() => editor.setReview(true)}>
            Review ({n})
          </Button>
        ))}
    </div>
  );
}

/** Said when the cluster answered no settings at all: an empty editor would look like a topic without any. */
export function ConfigUnreadable() {
  return (
    <Banner tone="warning" data-testid="config-unreadable">
      No settings could be read for this topic. It may have been deleted, or reading its configuration is not allowed.
    </Banner>
  );
}
