import { joinClasses } from "../ui/joinClasses";

export type ClusterIconState = "reconnecting" | "connected" | "idle";

const stateColor: Record<ClusterIconState, string> = {
  reconnecting: "text-amber-500",
  connected: "text-green-500",
  idle: "text-muted-foreground",
};

/** A cluster's mark: a small ring while collapsed, the detailed logo while expanded. */
export function ClusterIcon({ expanded, state, size }: { expanded: boolean; state: ClusterIconState; size: number }) {
  return (
    <span
      data-testid="cluster-icon"
      data-state={state}
      className={joinClasses("flex shrink-0 items-center justify-center", stateColor[state])}
      style={{ width: size, height: size }}
      aria-hidden
    >
      {expanded ? (
        <svg viewBox="0 0 24 24" width={size * 0.75} height={size * 0.75}>
          {/* Three linked nodes around a hub: one path, one fill. */}
          <path
            fill="#1A1919"
            fillRule="evenodd"
            d="M12 2.5a3 3 0 0 1 1 5.83v2.1l3.38 1.95a3 3 0 1 1-1 1.73L12 12.16l-3.38 1.95a3 3 0 1 1-1-1.73L11 10.43v-2.1A3 3 0 0 1 12 2.5Zm0 1.5a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3ZM6 14.5a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3Zm12 0a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3ZM12 17a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5Z"
          />
        </svg>
      ) : (
        <svg viewBox="0 0 24 24" width={size * 0.5} height={size * 0.5}>
          <circle cx="12" cy="12" r="8" fill="none" stroke="currentColor" strokeWidth="3" />
        </svg>
      )}
    </span>
  );
}
