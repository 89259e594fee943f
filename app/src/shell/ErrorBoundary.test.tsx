// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ErrorBoundary } from "./ErrorBoundary";

let failure: Error | null = null;
function View() {
  if (failure) throw failure;
  return <p>view content</p>;
}

describe("ErrorBoundary", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    failure = null;
  });

  it("shows the error screen and renders the view again on Try Again", () => {
    const console_ = vi.spyOn(console, "error").mockImplementation(() => {});
    failure = new Error("Topic view exploded");
    render(
      <ErrorBoundary>
        <View />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(screen.getByText("Topic view exploded")).toBeTruthy();
    expect(console_.mock.calls.some((c) => c[0] === "ErrorBoundary caught error:" && c[1] === failure)).toBe(true);

    failure = null;
    fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(screen.getByText("view content")).toBeTruthy();
  });

  it("says so when the error has no message, and shows a given fallback instead", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    failure = new Error("");
    const { unmount } = render(
      <ErrorBoundary>
        <View />
      </ErrorBoundary>,
    );
    expect(screen.getByText("An unexpected error occurred")).toBeTruthy();
    unmount();
    render(
      <ErrorBoundary fallback={<p>custom fallback</p>}>
        <View />
      </ErrorBoundary>,
    );
    expect(screen.getByText("custom fallback")).toBeTruthy();
    expect(screen.queryByText("Something went wrong")).toBeNull();
  });
});
