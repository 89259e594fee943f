import { useEffect, useState } from "react";
import type { KafkaMessage } from "../bridge/types";
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
} from "../ui";
import { prettyText, utf8Length } from "./messageText";

type DetailsTab = "value" | "key" | "headers" | "metadata";

function localDateTime(timestamp: string): string {
  const d = new Date(timestamp);
  return Number.isNaN(d.getTime()) ? timestamp : d.toLocaleString();
}

function copy(text: string) {
  void navigator.clipboard?.writeText(text).catch(() => undefined);
}

function TextBlock({ text, testId }: { text: string; testId: string }) {
  return (
    <pre data-testid={testId} className="rounded-md bg-muted p-3 font-mono text-xs break-all whitespace-pre-wrap">
      {text}
    </pre>
  );
}

function MetaLine({ label, value }: { label: string; value: string | number }) {
  return (
    <div className="flex gap-2 text-sm">
      <span className="w-32 shrink-0 text-muted-foreground">{label}</span>
      <span className="font-mono break-all">{value}</span>
    </div>
  );
}

/** One consumed message in full, with copies of its value and of the whole record. */
export function MessageDetailsDialog({ message, onClose }: { message: KafkaMessage | null; onClose: () => void }) {
  const [tab, setTab] = useState<DetailsTab>("value");
  useEffect(() => setTab("value"), [message]);

  // Keep the last message while the dialog animates out.
  const [shown, setShown] = useState(message);
  useEffect(() => {
    if (message) setShown(message);
  }, [message]);
  const m = message ?? shown;

  return (
    <Dialog open={message !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent data-testid="message-details" className="flex max-h-[85vh] flex-col sm:max-w-3xl">
        {m && (
          <>
            <DialogHeader>
              <DialogTitle className="flex items-center gap-2">
                Message Details
                <Badge variant="outline">Partition {m.partition}</Badge>
                <Badge variant="outline">Offset {m.offset}</Badge>
              </DialogTitle>
            </DialogHeader>
            <Tabs value={tab} onValueChange={(v) => setTab(v as DetailsTab)} className="min-h-0 flex-1">
              <TabsList className="w-full">
                <TabsTrigger value="value">Value</TabsTrigger>
                <TabsTrigger value="key">Key</TabsTrigger>
                <TabsTrigger value="headers">Headers ({m.headers.length})</TabsTrigger>
                <TabsTrigger value="metadata">Metadata</TabsTrigger>
              </TabsList>
              <div className="min-h-0 flex-1 overflow-auto">
                <TabsContent value="value" className="space-y-2">
                  <Badge variant="secondary">{m.valueFormat}</Badge>
                  <TextBlock testId="details-value" text={prettyText(m.value)} />
                </TabsContent>
                <TabsContent value="key" className="space-y-2">
                  {m.key !== undefined ? (
                    <>
                      <Badge variant="secondary">{m.keyFormat}</Badge>
                      <TextBlock testId="details-key" text={prettyText(m.key)} />
                    </>
                  ) : (
                    <p className="text-sm text-muted-foreground">No key</p>
                  )}
                </TabsContent>
                <TabsContent value="headers">
                  {m.headers.length === 0 ? (
                    <p className="text-sm text-muted-foreground">No headers</p>
                  ) : (
                    <Table data-testid="details-headers">
                      <TableHeader>
                        <TableRow>
                          <TableHead>Key</TableHead>
                          <TableHead>Value</TableHead>
                        </TableRow>
                      </TableHeader>
                      <TableBody>
                        {m.headers.map((h, i) => (
                          <TableRow key={i}>
                            <TableCell className="font-mono">{h.key}</TableCell>
                            {/* The record carries the text itself, or Base64 when the bytes are not UTF-8. */}
                            <TableCell>
                              <code className="font-mono whitespace-pre-wrap break-all">{h.value}</code>
                            </TableCell>
                          </TableRow>
                        ))}
                      </TableBody>
                    </Table>
                  )}
                </TabsContent>
                <TabsContent value="metadata" className="space-y-1" data-testid="details-metadata">
                  <MetaLine label="Partition" value={m.partition} />
                  <MetaLine label="Offset" value={m.offset} />
                  <MetaLine label="Timestamp" value={localDateTime(m.timestamp)} />
                  <MetaLine label="Timestamp Type" value={m.timestampType} />
                  <MetaLine label="Key Format" value={m.keyFormat} />
                  <MetaLine label="Value Format" value={m.valueFormat} />
                  <MetaLine label="Value Size" value={`${utf8Length(m.value)} bytes`} />
                </TabsContent>
              </div>
            </Tabs>
            <DialogFooter>
              <Button variant="outline" onClick={() => copy(m.value)}>
                Copy Value
              </Button>
              <Button onClick={() => copy(JSON.stringify(m, null, 2))}>Copy All</Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
