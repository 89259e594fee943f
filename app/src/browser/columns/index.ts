export { ColumnManagerDialog, type ColumnManagerDialogProps } from "./ColumnManagerDialog";
