import { useState } from "react";
import { Loader2, Plus, X } from "lucide-react";
import { kafkaPublishMessage } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import { useActivityLog } from "../activityLog/store";
import { Button, Input, Label, Textarea } from "../ui";
import { buildPublishRequest, emptyPublishForm, formatJsonValue, publishLogDetails, type PublishForm as Form } from "./publish";
import { Banner } from "../config/Banner";

export function PublishForm({ clusterId, topicName }: { clusterId: string; topicName: string }) {
  const log = useActivityLog();
  const [form, setForm] = useState<Form>(emptyPublishForm);
  const [publishing, setPublishing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const patch = (p: Partial<Form>) => setForm((f) => ({ ...f, ...p }));
  const setHeader = (index: number, p: Partial<Form["headers"][number]>) =>
    setForm((f) => ({ ...f, headers: f.headers.map((h, i) => (i === index ? { ...h, ...p } : h)) }));

  const formatJson = () => {
    const pretty = formatJsonValue(form.value);
    if (pretty !== null) patch({ value: pretty });
  };

  const publish = async () => {
    setPublishing(true);
    setError(null);
    setSuccess(null);
    const start = performance.now();
    const durationMs = () => Math.round(performance.now() - start);
    log.info(`Publishing message to topic: ${topicName}`, { category: "producer", details: publishLogDetails(form) });
    try {
      const answer = await kafkaPublishMessage(clusterId, buildPublishRequest(topicName, form));
      if (answer.success) {
        setSuccess(`Message published to partition ${answer.partition}, offset ${answer.offset}`);
        log.info(`Message published to ${topicName} (partition: ${answer.partition}, offset: ${answer.offset})`, {
          category: "producer",
          durationMs: durationMs(),
        });
        setForm(emptyPublishForm);
      } else {
        const text = answer.error || "Failed to publish message";
        setError(text);
        log.error(`Failed to publish: ${text}`, { category: "producer", durationMs: durationMs() });
      }
    } catch (e) {
      const text = rejectionText(e);
      setError(text);
      log.error(`Publish error: ${text}`, { category: "producer", durationMs: durationMs() });
    } finally {
      setPublishing(false);
    }
  };

  return (
    <div data-testid="publish-form" className="flex max-w-3xl min-w-0 flex-col gap-4">
      <h3 className="truncate text-base font-semibold" title={`Publish Message to ${topicName}`}>
        Publish Message to {topicName}
      </h3>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="publish-key">Key (optional)</Label>
        <Input id="publish-key" data-testid="publish-key" placeholder="Message key" className="font-mono" value={form.key} onChange={(e) => patch({ key: e.target.value })} />
      </div>
      <div className="flex flex-col gap-1.5">
        <div className="flex items-center justify-between">
          <Label htmlFor="publish-value">Value</Label>
          <Button data-testid="publish-format-json" variant="outline" size="sm" onClick={formatJson}>
            Format JSON
          </Button>
        </div>
        <Textarea
          id="publish-value"
          data-testid="publish-value"
          placeholder='{"message": "Hello, Kafka!"}'
          className="min-h-[150px] font-mono"
          value={form.value}
          onChange={(e) => patch({ value: e.target.value })}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <div className="flex items-center justify-between">
          <Label>Headers</Label>
          <Button data-testid="publish-add-header" variant="outline" size="sm" onClick={() => patch({ headers: [...form.headers, { key: "", value: "" }] })}>
            <Plus /> Add
          </Button>
        </div>
        {form.headers.map((h, i) => (
          <div key={i} data-testid="publish-header" className="flex items-center gap-2">
            <Input data-testid="publish-header-key" placeholder="Key" value={h.key} onChange={(e) => setHeader(i, { key: e.target.value })} />
            <Input data-testid="publish-header-value" placeholder="Value" value={h.value} onChange={(e) => setHeader(i, { value: e.target.value })} />
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label="Remove header"
              onClick={() => patch({ headers: form.headers.filter((_, j) => j !== i) })}
            >
              <X />
            </Button>
          </div>
        ))}
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="publish-partition">Partition (optional)</Label>
        <Input
          id="publish-partition"
          data-testid="publish-partition"
          type="number"
          min={0}
          placeholder="Auto-assign"
          className="w-40"
          value={form.partition}
          onChange={(e) => patch({ partition: e.target.value })}
        />
      </div>
      {error && (
        <Banner tone="error" data-testid="publish-error">
          {error}
        </Banner>
      )}
      {success && (
        <Banner tone="success" data-testid="publish-success">
          {success}
        </Banner>
      )}
      <div>
        <Button data-testid="publish-submit" disabled={publishing || form.value === ""} onClick={publish}>
          {publishing ? (
            <>
              <Loader2 className="animate-spin" /> Publishing...
            </>
          ) : (
            "Publish Message"
          )}
        </Button>
      </div>
    </div>
  );
}
