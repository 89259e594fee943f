import { Provider } from "jotai";
import { pageStore } from "../stores/pageStore";
import { TooltipProvider } from "../ui/tooltip";
import { AppLayout } from "./AppLayout";
import { ErrorBoundary } from "./ErrorBoundary";
import { TitleBar } from "./TitleBar";

export function App() {
  return (
    <Provider store={pageStore}>
      <TooltipProvider>
        <div className="flex h-screen flex-col border-4 border-border">
          <TitleBar />
          <ErrorBoundary>
            <div className="min-h-0 flex-1">
              <AppLayout />
            </div>
          </ErrorBoundary>
        </div>
      </TooltipProvider>
    </Provider>
  );
}
