export * from "./kinds";
export { OperatorSelect, type OperatorSelectProps } from "./OperatorSelect";
export { ConditionEditor, partitionFromText, type ConditionEditorProps } from "./ConditionEditor";
