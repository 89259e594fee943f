import { bridge } from "../bridge/orvane";

export function App() {
  return (
    <div className="app-frame">
      <header className="title-bar" onMouseDown={(e) => {
        if (e.button === 0 && e.target === e.currentTarget) void bridge().window.startDragging();
      }}>
        <span className="title-bar-name">Orvane</span>
        <span className="title-bar-buttons">
          <button aria-label="Minimize" onClick={() => void bridge().window.minimize()}>–</button>
          <button aria-label="Maximize" onClick={() => void bridge().window.toggleMaximize()}>□</button>
          <button aria-label="Close" onClick={() => void bridge().window.close()}>×</button>
        </span>
      </header>
      <main className="app-body" />
    </div>
  );
}
