export interface FilterBarProps {
  tabId: string;
  onOpenDialog: () => void;
}

export function FilterBar(_props: FilterBarProps) {
  return null;
}
