// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createStore, Provider } from "jotai";
import { TitleBar } from "./TitleBar";
import { themeAtom } from "../settings/theme";

describe("TitleBar", () => {
  const ops = { minimize: vi.fn(), toggleMaximize: vi.fn(), close: vi.fn(), startDragging: vi.fn() };
  let store: ReturnType<typeof createStore>;

  beforeEach(() => {
    localStorage.clear();
    for (const op of Object.values(ops)) op.mockReset().mockResolvedValue(undefined);
    window.orvane = { window: ops } as unknown as typeof window.orvane;
    store = createStore();
    render(
      <Provider store={store}>
        <TitleBar />
      </Provider>,
    );
  });
  afterEach(() => {
    cleanup();
    delete window.orvane;
  });

  it("drags from the strip, maximises on a double press and leaves its buttons alone", () => {
    fireEvent.mouseDown(screen.getByText("Orvane"), { button: 0, detail: 1 });
    expect(ops.startDragging).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByTestId("title-bar"), { button: 0, detail: 2 });
    expect(ops.toggleMaximize).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByText("Orvane"), { button: 2, detail: 1 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Minimize" }), { button: 0, detail: 1 });
    expect(ops.startDragging).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect([ops.minimize, ops.toggleMaximize, ops.close].map((f) => f.mock.calls.length)).toEqual([1, 2, 1]);
  });

  it("switches between light and dark, stores the mode and marks the document", () => {
    // No system scheme in this environment: "system" resolves to light.
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Switch to dark mode" }));
    expect(store.get(themeAtom)).toBe("dark");
    expect(localStorage.getItem("orvane-theme")).toBe('"dark"');
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Switch to light mode" }));
    expect(store.get(themeAtom)).toBe("light");
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });

  it("picks up a mode written by another window", () => {
    act(() => {
      localStorage.setItem("orvane-theme", '"dark"');
      window.dispatchEvent(new StorageEvent("storage", { key: "orvane-theme", newValue: '"dark"' }));
    });
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });
});
