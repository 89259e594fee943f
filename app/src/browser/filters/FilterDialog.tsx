export interface FilterDialogProps {
  tabId: string;
  open: boolean;
  onClose: () => void;
}

export function FilterDialog(_props: FilterDialogProps) {
  return null;
}
