import { useEffect, useState } from "react";
import { Button } from "../ui/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import { Input } from "../ui/input";
import { Label } from "../ui/label";

export interface RenameQueryFileDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  currentName: string;
  /** Whether the new name was accepted. */
  onRename: (newName: string) => boolean;
}

export function RenameQueryFileDialog({ open, onOpenChange, currentName, onRename }: RenameQueryFileDialogProps) {
  const [name, setName] = useState(currentName);
  const [refused, setRefused] = useState(false);

  useEffect(() => {
    if (open) {
      setName(currentName);
      setRefused(false);
    }
  }, [open, currentName]);

  const submit = () => {
    const next = name.trim();
    if (next === "" || next === currentName) {
      onOpenChange(false);
      return;
    }
    if (onRename(next)) onOpenChange(false);
    else setRefused(true);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-testid="rename-query-file-dialog">
        <DialogHeader>
          <DialogTitle>Rename Query File</DialogTitle>
        </DialogHeader>
        <form
          className="grid gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <Label htmlFor="rename-query-file-name">Name</Label>
          <Input
            id="rename-query-file-name"
            autoFocus
            value={name}
            onChange={(e) => {
              setName(e.target.value);
              setRefused(false);
            }}
          />
          {refused && <p className="text-sm text-destructive">Name may be invalid or already exists.</p>}
        </form>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button onClick={submit}>Rename</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
