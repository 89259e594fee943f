import { useEffect, useState } from "react";
import { CircleAlert, CircleCheck, ShieldCheck } from "lucide-react";
import type { PageCluster } from "../stores/clusterStore";
import { Button } from "../ui/button";
import { Checkbox } from "../ui/checkbox";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import { Input } from "../ui/input";
import { Label } from "../ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../ui/select";
import { joinClasses } from "../ui/joinClasses";
import {
  authMethodOptions,
  clusterColors,
  formFromCluster,
  isSaslChoice,
  saveCluster,
  showsStoredPassword,
  showsUnreadablePassword,
  testConnection,
  unreadableReason,
  type AuthChoice,
  type ClusterForm,
  type TestResult,
} from "./clusterForm";

export interface ClusterDialogProps {
  open: boolean;
  /** The cluster to edit; null to add one. */
  cluster: PageCluster | null;
  onClose: () => void;
  onSaved: () => void;
}

function Field({ id, label, hint, ...input }: { id: string; label: string; hint?: string } & React.ComponentProps<typeof Input>) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} data-testid={id} {...input} />
      {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
    </div>
  );
}

/** Adds a cluster definition or edits one. */
export function ClusterDialog({ open, cluster, onClose, onSaved }: ClusterDialogProps) {
  const [form, setForm] = useState<ClusterForm>(() => formFromCluster(cluster));
  const [testing, setTesting] = useState(false);
  const [saving, setSaving] = useState(false);
  const [testResult, setTestResult] = useState<TestResult | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    setForm(formFromCluster(cluster));
    setTestResult(null);
    setSaveError(null);
  }, [open, cluster]);

  const set = (fields: Partial<ClusterForm>) => setForm((f) => ({ ...f, ...fields }));
  const editing = cluster !== null;

  const runTest = async () => {
    setTesting(true);
    setTestResult(null);
    setSaveError(null);
    try {
      setTestResult(await testConnection(form, cluster));
    } finally {
      setTesting(false);
    }
  };

  const runSave = async () => {
    if (form.name.trim() === "" || form.servers.trim() === "") {
      setSaveError("Name and bootstrap servers are required");
      return;
    }
    setSaving(true);
    setSaveError(null);
    try {
      const outcome = await saveCluster(form, cluster);
      if (outcome.saved) {
        onSaved();
        onClose();
      } else setSaveError(outcome.error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-testid="cluster-dialog" className="max-h-[90vh] overflow-y-auto">
        <DialogHeader>
          <DialogTitle>{editing ? "Edit Cluster" : "Add Kafka Cluster"}</DialogTitle>
        </DialogHeader>
        <div className="grid gap-4">
          <Field id="cluster-name" label="Cluster Name" placeholder="My Kafka Cluster" value={form.name} onChange={(e) => set({ name: e.target.value })} />
          <Field
            id="cluster-servers"
            label="Bootstrap Servers"
            placeholder="localhost:9092, localhost:9093"
            hint="Comma-separated list of broker addresses"
            value={form.servers}
            onChange={(e) => set({ servers: e.target.value })}
          />
          <div className="grid gap-1.5">
            <Label>Authentication</Label>
            <Select<AuthChoice>
              items={authMethodOptions.map((o) => ({ value: o.value, label: o.label }))}
              value={form.choice}
              onValueChange={(choice) => choice && set({ choice })}
            >
              <SelectTrigger className="w-full" data-testid="cluster-auth" aria-label="Authentication">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {authMethodOptions.map((o) => (
                  <SelectItem key={o.value} value={o.value} data-testid={`auth-option-${o.value}`}>
                    {o.label}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>

          {isSaslChoice(form.choice) && (
            <>
              <Field id="cluster-username" label="Username" placeholder="kafka-user" value={form.username} onChange={(e) => set({ username: e.target.value })} />
              {showsStoredPassword(form) ? (
                <div data-testid="stored-password" className="flex items-center gap-2 rounded-md border px-3 py-2 text-sm">
                  <ShieldCheck className="size-4 text-green-600" aria-hidden />
                  <span className="flex-1">Password stored securely</span>
                  <Button
                    variant="outline"
                    size="sm"
                    data-testid="change-password"
                    onClick={() => set({ passwordChanged: true, hasStoredPassword: false })}
                  >
                    Change
                  </Button>
                </div>
              ) : (
                <>
                  {showsUnreadablePassword(form) && (
                    <div
                      data-testid="unreadable-password"
                      className="flex items-start gap-2 rounded-md border border-destructive/50 px-3 py-2 text-sm text-destructive"
                    >
                      <CircleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
                      <div className="grid gap-0.5">
                        <span>The stored password could not be read</span>
                        <span className="text-xs [overflow-wrap:anywhere]">{unreadableReason(form.storedPasswordError)}</span>
                      </div>
                    </div>
                  )}
                  <Field
                    id="cluster-password"
                    label="Password"
                    type="password"
                    autoComplete="off"
                    placeholder="Enter password"
                    value={form.password}
                    onChange={(e) => {
                      const password = e.target.value;
                      set({
                        password,
                        passwordChanged: true,
                        ...(password === "" && form.hasStoredPassword && { savePassword: false }),
                      });
                    }}
                  />
                  <Label className="font-normal">
                    <Checkbox
                      data-testid="save-password"
                      checked={form.savePassword}
                      onCheckedChange={(checked) => set({ savePassword: checked === true })}
                    />
                    Save password securely
                  </Label>
                </>
              )}
            </>
          )}

          {form.choice === "ssl" && (
            <>
              <Field id="cluster-ca-path" label="CA Certificate Path" placeholder="/path/to/ca.pem" hint="Optional" value={form.caPath} onChange={(e) => set({ caPath: e.target.value })} />
              <Field id="cluster-cert-path" label="Client Certificate Path" placeholder="/path/to/client.pem" hint="Optional" value={form.certPath} onChange={(e) => set({ certPath: e.target.value })} />
              <Field id="cluster-key-path" label="Client Key Path" placeholder="/path/to/client.key" hint="Optional" value={form.keyPath} onChange={(e) => set({ keyPath: e.target.value })} />
            </>
          )}

          <div className="grid gap-1.5">
            <Label>Color</Label>
            <div className="flex flex-wrap items-center gap-2">
              <button
                type="button"
                title="No color"
                aria-label="No color"
                aria-pressed={form.color === ""}
                data-testid="color-none"
                onClick={() => set({ color: "" })}
                className={joinClasses(
                  "flex size-6 items-center justify-center rounded-full border text-xs text-muted-foreground",
                  form.color === "" && "ring-2 ring-ring ring-offset-1",
                )}
              >
                -
              </button>
              <input
                type="color"
                aria-label="Custom color"
                data-testid="color-picker"
                value={(form.color || clusterColors[0]).toLowerCase()}
                onChange={(e) => set({ color: e.target.value })}
                className="size-6 cursor-pointer rounded border-0 bg-transparent p-0"
              />
              {clusterColors.map((c, i) => {
                const chosen = form.color.toLowerCase() === c.toLowerCase();
                return (
                  <button
                    key={c}
                    type="button"
                    aria-label={`Color ${c}`}
                    aria-pressed={chosen}
                    data-testid={`color-swatch-${i}`}
                    onClick={() => set({ color: c })}
                    className={joinClasses("size-6 rounded-full transition-transform", chosen && "scale-125 ring-2 ring-ring ring-offset-1")}
                    style={{ backgroundColor: c }}
                  />
                );
              })}
            </div>
          </div>

          <Label className="font-normal">
            <Checkbox data-testid="read-only" checked={form.readOnly} onCheckedChange={(checked) => set({ readOnly: checked === true })} />
            Read-only mode
            <span className="text-xs text-muted-foreground">(blocks topic create/delete, publish, config changes)</span>
          </Label>

          {testResult && (
            <div
              data-testid="test-result"
              data-success={testResult.success}
              className={joinClasses("flex items-start gap-2 text-sm", testResult.success ? "text-green-600" : "text-destructive")}
            >
              {testResult.success ? <CircleCheck className="mt-0.5 size-4 shrink-0" /> : <CircleAlert className="mt-0.5 size-4 shrink-0" />}
              <span className="[overflow-wrap:anywhere]">{testResult.message}</span>
            </div>
          )}
          {saveError && (
            <p data-testid="save-error" className="text-sm text-destructive">
              {saveError}
            </p>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" data-testid="test-connection" disabled={testing || form.servers === ""} onClick={() => void runTest()}>
            {testing ? "Testing..." : "Test Connection"}
          </Button>
          <Button variant="outline" data-testid="cluster-cancel" onClick={onClose}>
            Cancel
          </Button>
          <Button
            data-testid="cluster-save"
            disabled={saving || form.name === "" || form.servers === ""}
            onClick={() => void runSave()}
          >
            {saving ? "Saving..." : "Save"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
