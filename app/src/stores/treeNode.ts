// The navigator's node record, as far as opening tabs needs it.

export type TreeNodeType =
  | "cluster"
  | "category"
  | "topic"
  | "consumerGroup"
  | "broker"
  | "alert"
  | "queryFile"
  | "activeConsumer"
  | "openTab"
  | "actionButton"
  | "partition"
  | "subscribedTopic";

export interface TreeNode {
  id: string;
  type: TreeNodeType;
  name: string;
  parentId: string | null;
  hasChildren: boolean;
  icon: string;
  metadata: Record<string, unknown> & { clusterId?: string };
}
