import { Loader2, TriangleAlert } from "lucide-react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  buttonClasses,
} from "../ui";
import { Banner } from "../config/Banner";

export interface CreateFields {
  name: string;
  partitions: string;
  replication: string;
}

export function CreateTopicDialog({
  open,
  fields,
  busy,
  error,
  onChange,
  onCancel,
  onCreate,
}: {
  open: boolean;
  fields: CreateFields;
  busy: boolean;
  error: string | null;
  onChange: (p: Partial<CreateFields>) => void;
  onCancel: () => void;
  onCreate: () => void;
}) {
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onCancel()}>
      <DialogContent data-testid="create-topic-dialog">
        <DialogHeader>
          <DialogTitle>Create Topic</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-3">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="create-topic-name">Topic Name</Label>
            <Input id="create-topic-name" data-testid="create-topic-name" placeholder="my-topic" autoFocus value={fields.name} onChange={(e) => onChange({ name: e.target.value })} />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="create-topic-partitions">Partitions</Label>
            <Input id="create-topic-partitions" data-testid="create-topic-partitions" type="number" min={1} max={100} value={fields.partitions} onChange={(e) => onChange({ partitions: e.target.value })} />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="create-topic-replication">Replication Factor</Label>
            <Input id="create-topic-replication" data-testid="create-topic-replication" type="number" min={1} max={10} value={fields.replication} onChange={(e) => onChange({ replication: e.target.value })} />
          </div>
          {/* Shown here: the dialog stays open over the view's own banner. */}
          {error && (
            <Banner tone="error" data-testid="create-topic-error">
              {error}
            </Banner>
          )}
          <DialogFooter>
            <Button variant="outline" onClick={onCancel}>
              Cancel
            </Button>
            <Button data-testid="create-topic-submit" disabled={busy || fields.name.trim() === ""} onClick={onCreate}>
              {busy && <Loader2 className="animate-spin" />}
              Create
            </Button>
          </DialogFooter>
        </div>
      </DialogContent>
    </Dialog>
  );
}

/** The topic name is an element, never markup: a name is the cluster's text, not ours. */
export function DeleteTopicDialog({ topicName, onCancel, onDelete }: { topicName: string | null; onCancel: () => void; onDelete: () => void }) {
  return (
    <AlertDialog open={topicName !== null} onOpenChange={(o) => !o && onCancel()}>
      <AlertDialogContent data-testid="delete-topic-dialog">
        <AlertDialogHeader>
          <AlertDialogTitle className="flex items-center gap-2">
            <TriangleAlert className="size-5 text-destructive" /> Delete Topic
          </AlertDialogTitle>
          <AlertDialogDescription>
            Are you sure you want to delete topic <strong data-testid="delete-topic-name">{topicName}</strong>?
            <br />
            <span className="text-destructive">This action cannot be undone!</span>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction data-testid="delete-topic-confirm" className={buttonClasses("destructive")} onClick={onDelete}>
            Delete
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
