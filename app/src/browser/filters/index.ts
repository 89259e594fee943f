export { FilterBar, type FilterBarProps } from "./FilterBar";
export { FilterDialog, type FilterDialogProps } from "./FilterDialog";
