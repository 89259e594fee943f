// The examples of the syntax help panel.
export interface HelpExample {
  code: string;
  description: string;
}

export interface HelpSection {
  title: string;
  openAtFirst: boolean;
  examples: HelpExample[];
}

const ex = (code: string, description: string): HelpExample => ({ code, description });

export const helpSections: HelpSection[] = [
  {
    title: "Queries",
    openAtFirst: true,
    examples: [
      ex("FROM topic('my-topic')", "Consume from a topic (latest offset)"),
      ex("FROM topic('my-topic') OFFSET earliest", "Start from the beginning"),
      ex("FROM topic('my-topic') OFFSET latest", "Only new messages"),
    ],
  },
  {
    title: "WHERE Filters",
    openAtFirst: true,
    examples: [
      ex("WHERE key = 'user-123'", "Filter by message key"),
      ex("WHERE value CONTAINS 'error'", "Search in message value"),
      ex("WHERE partition = 0", "Filter by partition"),
      ex("WHERE offset > 1000", "Filter by offset"),
    ],
  },
  {
    title: "JSON Fields",
    openAtFirst: false,
    examples: [
      ex("WHERE value.status = 'error'", "Access JSON property"),
      ex("WHERE value.user.id = 123", "Nested property access"),
      ex("WHERE value.count > 100", "Numeric comparison"),
      ex("WHERE value.tags CONTAINS 'urgent'", "Search in JSON field"),
    ],
  },
  {
    title: "String Functions",
    openAtFirst: false,
    examples: [
      ex("CONTAINS 'text'", "Contains substring"),
      ex("STARTS_WITH 'prefix'", "Starts with string"),
      ex("ENDS_WITH 'suffix'", "Ends with string"),
    ],
  },
  {
    title: "Operators",
    openAtFirst: false,
    examples: [
      ex("=  !=  >  <  >=  <=", "Comparison operators"),
      ex("AND  OR  NOT", "Logical operators"),
      ex("( condition1 ) AND ( condition2 )", "Grouping with parentheses"),
    ],
  },
  {
    title: "Alerts",
    openAtFirst: false,
    examples: [
      ex("ALERT 'error-monitor'\nFROM topic('logs')\nWHERE value.level = 'ERROR'", "Notify when messages match"),
      ex("ALERT 'high-latency'\nFROM topic('metrics')\nWHERE value.latency > 5000", "Alert on threshold"),
    ],
  },
];
