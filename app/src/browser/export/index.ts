export { exportMessages, type ExportRequest } from "./exportMessages";
export { exportFormats, toCsv, toJsonLines, toSqlInserts, type ExportFormat } from "./writers";
