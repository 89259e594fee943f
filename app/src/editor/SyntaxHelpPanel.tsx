import { useEffect, useState } from "react";
import { Check, ChevronDown, ChevronRight, Copy, X } from "lucide-react";
import { Button, WithTooltip } from "../ui";
import { helpSections, type HelpExample } from "./syntaxHelp";

function Example({ example }: { example: HelpExample }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(t);
  }, [copied]);
  return (
    <div className="group rounded border border-border bg-muted/30 p-2">
      <div className="flex items-start gap-2">
        {/* Text nodes only: the examples are shown, never interpreted. */}
        <pre className="flex-1 whitespace-pre-wrap font-mono text-xs text-foreground">{example.code}</pre>
        <WithTooltip tip="Copy to clipboard">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Copy to clipboard"
            onClick={() =>
              navigator.clipboard.writeText(example.code).then(
                () => setCopied(true),
                (e: unknown) => console.error("Failed to copy:", e),
              )
            }
          >
            {copied ? <Check className="size-3.5" /> : <Copy className="size-3.5" />}
          </Button>
        </WithTooltip>
      </div>
      <div className="mt-1 text-xs text-muted-foreground">{example.description}</div>
    </div>
  );
}

export function SyntaxHelpPanel({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const [open, setOpen] = useState(() => new Set(helpSections.filter((s) => s.openAtFirst).map((s) => s.title)));
  if (!isOpen) return null;
  const toggle = (title: string) =>
    setOpen((s) => {
      const next = new Set(s);
      if (!next.delete(title)) next.add(title);
      return next;
    });
  return (
    <aside data-testid="syntax-help" className="flex w-80 shrink-0 flex-col overflow-y-auto border-l border-border bg-background">
      <div className="flex items-center justify-between border-b border-border px-3 py-2">
        <h3 className="text-sm font-semibold">Kafka DSL Reference</h3>
        <WithTooltip tip="Close (?)">
          <Button variant="ghost" size="icon-sm" aria-label="Close (?)" onClick={onClose}>
            <X className="size-4" />
          </Button>
        </WithTooltip>
      </div>
      <div className="space-y-3 p-3 text-sm">
        <section>
          <h4 className="mb-1 font-medium">Shortcuts</h4>
          <ul className="space-y-1 text-xs">
            <li className="flex justify-between"><span><kbd>Ctrl</kbd> + <kbd>Enter</kbd></span><span>Run query</span></li>
            <li className="flex justify-between"><span><kbd>Esc</kbd></span><span>Stop query</span></li>
            <li className="flex justify-between"><span><kbd>Ctrl</kbd> + <kbd>`</kbd></span><span>Toggle log</span></li>
          </ul>
        </section>
        {helpSections.map((section) => (
          <section key={section.title}>
            <button type="button" className="flex w-full items-center gap-1 font-medium" onClick={() => toggle(section.title)}>
              {open.has(section.title) ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
              {section.title}
            </button>
            {open.has(section.title) && (
              <div className="mt-2 space-y-2">
                {section.examples.map((e) => (
                  <Example key={e.code} example={e} />
                ))}
              </div>
            )}
          </section>
        ))}
      </div>
    </aside>
  );
}
