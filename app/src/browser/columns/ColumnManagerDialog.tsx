export interface ColumnManagerDialogProps {
  tabId: string;
  clusterId: string;
  topicName: string;
  open: boolean;
  onClose: () => void;
}

export function ColumnManagerDialog(_props: ColumnManagerDialogProps) {
  return null;
}
