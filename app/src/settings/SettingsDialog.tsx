import { useAtom } from "jotai";
import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../ui/dialog";
import { joinClasses } from "../ui/joinClasses";
import { themeAtom, type ThemeMode } from "./theme";

const modes: { mode: ThemeMode; label: string; Icon: LucideIcon }[] = [
  { mode: "light", label: "Light", Icon: Sun },
  { mode: "dark", label: "Dark", Icon: Moon },
  { mode: "system", label: "System", Icon: Monitor },
];

export function SettingsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const [mode, setMode] = useAtom(themeAtom);
  return (
    <Dialog open={open} onOpenChange={(next) => onOpenChange(next)}>
      <DialogContent data-testid="settings-dialog">
        <DialogHeader>
          <DialogTitle>Settings</DialogTitle>
        </DialogHeader>
        <section className="space-y-3">
          <h3 className="text-sm font-medium">Appearance</h3>
          <div className="grid grid-cols-3 gap-2">
            {modes.map(({ mode: m, label, Icon }) => {
              const current = m === mode;
              return (
                <button
                  key={m}
                  type="button"
                  aria-pressed={current}
                  data-testid={`theme-mode-${m}`}
                  onClick={() => setMode(m)}
                  className={joinClasses(
                    "flex flex-col items-center gap-2 rounded-md border p-3 text-sm transition-colors hover:bg-accent",
                    current && "border-primary bg-primary/10 text-primary",
                  )}
                >
                  <Icon className="size-5" />
                  <span>{label}</span>
                </button>
              );
            })}
          </div>
        </section>
        <section className="space-y-1 border-t pt-4">
          <h3 className="text-sm font-medium">About</h3>
          <p className="text-sm text-muted-foreground">
            <span className="text-foreground">Orvane</span> v0.1.0
          </p>
          <p className="text-sm text-muted-foreground">A modern Kafka cluster management tool</p>
        </section>
      </DialogContent>
    </Dialog>
  );
}
