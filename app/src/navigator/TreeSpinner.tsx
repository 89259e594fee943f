/**
 * A row's loading mark: the arc of the usual loader, turned inside its SVG. A spinning
 * box gets a compositing layer of its own, and the first such layer of the session holds
 * the window's frames for 150-300 ms where the compositor runs on software GL.
 */
export function TreeSpinner({ className, label }: { className: string; label?: string }) {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className}
      aria-label={label}
      aria-hidden={label === undefined ? true : undefined}
      data-testid="tree-spinner"
    >
      <path d="M21 12a9 9 0 1 1-6.219-8.56">
        <animateTransform attributeName="transform" type="rotate" from="0 12 12" to="360 12 12" dur="1s" repeatCount="indefinite" />
      </path>
    </svg>
  );
}
