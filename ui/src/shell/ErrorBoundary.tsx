import { Component, type ReactNode } from "react";
import { useTranslate } from "./i18n/translate";

interface Props {
  children: ReactNode;
  /** Shown in place of the failed view; without one a crash panel with a retry button is shown. */
  fallback?: (error: Error) => ReactNode;
}

interface State {
  error: Error | null;
}

/** Keeps a failing view from taking the window down. */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown): void {
    console.error("view failed", error);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    if (this.props.fallback) return this.props.fallback(error);
    return <CrashPanel error={error} onRetry={() => this.setState({ error: null })} />;
  }
}

function CrashPanel({ error, onRetry }: { error: Error; onRetry: () => void }) {
  const t = useTranslate();
  return (
    <div className="crash-panel" role="alert">
      <h2>{t("err.viewCrashed")}</h2>
      <pre className="code">{error.message}</pre>
      <button type="button" className="btn primary" onClick={onRetry}>
        {t("err.retry")}
      </button>
    </div>
  );
}
