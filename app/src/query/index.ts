export * from "./types";
export { DslTokenizer, dslKeywords, dslOperators, tokenize } from "./tokenizer";
export {
  DslParser,
  MAX_NESTING_DEPTH,
  findStatementLine,
  getAlertStatements,
  getQueryStatements,
  isSimilar,
  offsetsEqual,
  parseDsl,
} from "./parser";
export {
  evaluateComparison,
  evaluateCondition,
  evaluateFunction,
  evaluateLogical,
  getFieldValue,
  walkPath,
} from "./evaluator";
export { matchText, matchesAllFilters, matchesFilter, newConditionId, newFilterId, parseJsonPathFilter } from "./filters";
export {
  defaultQueryContent,
  isValidFileName,
  maxQueryFiles,
  queryFilesKey,
  useQueryFileStore,
  type QueryFileState,
} from "./queryFileStore";
export {
  alertDefinitionsKey,
  describeConditions,
  legacyAlertsKey,
  matchesLegacyAlert,
  maxTriggeredAlerts,
  shouldNotify,
  triggeredAlertsKey,
  useAlertStore,
  type AlertState,
} from "./alertStore";
