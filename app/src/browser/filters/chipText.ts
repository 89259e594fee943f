import type { MessageFilter } from "../../query/types";

/** The few characters a filter bar chip shows for a filter. */
export function chipText(f: MessageFilter): string {
  switch (f.type) {
    case "text":
      if (!f.value) return "Text";
      return f.operator === "regex" ? `/${f.value}/` : f.operator === "equals" ? `= ${f.value}` : f.value;
    case "key":
      if (!f.value) return "Key";
      return f.operator === "regex" ? `Key: /${f.value}/` : f.operator === "equals" ? `Key = ${f.value}` : `Key: ${f.value}`;
    case "jsonPath":
      return f.value || "JSON Path";
    case "partition":
      return typeof f.partition === "number" ? `P${f.partition}` : "Partition";
    case "header":
      if (!f.headerKey) return "Header";
      return f.headerValue ? `H: ${f.headerKey} = ${f.headerValue}` : `H: ${f.headerKey}`;
    case "isJson":
      return f.boolValue === false ? "Non-JSON" : "JSON";
    default:
      return "Filter";
  }
}

/** The filter "From Column" makes of a visible virtual column. */
export function filterFromColumn(column: { type: "jsonPath" | "header"; expression: string }, id: string): MessageFilter {
  return column.type === "jsonPath"
    ? { id, type: "jsonPath", label: "JSON Path", enabled: true, value: `value.${column.expression} = ""`, operator: "equals" }
    : { id, type: "header", label: "Header", enabled: true, headerKey: column.expression };
}
