import { FileText, FolderOpen, House, Layers, Settings, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { requestCloseTab } from "./close";
import { ContextMenuHost } from "./contextMenu";
import { ErrorBoundary } from "./ErrorBoundary";
import { pickAndOpen } from "./files";
import { type Translate, useTranslate } from "./i18n/translate";
import { keepLateKeys } from "./lateKeys";
import { ModalHost, modalStore } from "./modal";
import { onEvent } from "./native";
import { type AppState, appStore, type Tab } from "./store";
import { UpdateBanner } from "./UpdateBanner";
import { annexOrganiser, views } from "./views";
import {
  dropHintKey,
  keepWindowTitle,
  routeDroppedFiles,
  startAutosaveTimer,
  subscribeCloseRequest,
  subscribeOpenFiles,
} from "./windowDuties";

export function AppRoot() {
  const ready = appStore((s) => s.ready);

  useEffect(() => {
    const stops = [
      subscribeOpenFiles(),
      subscribeDrops(),
      startAutosaveTimer(),
      subscribeCloseRequest(),
      keepWindowTitle(),
      keepLateKeys(),
    ];
    return () => {
      for (const stop of stops) stop();
    };
  }, []);

  if (!ready) return <div className="app" />;
  return (
    <div className="app">
      <TopBar />
      <UpdateBanner />
      <Views />
      <DropOverlay />
      <ModalHost />
      <BusyOverlay />
      <Toasts />
      <ContextMenuHost />
    </div>
  );
}

function subscribeDrops(): () => void {
  return onEvent("file-drop", (drop) => {
    dropStore.set(false);
    if (drop && Array.isArray(drop.paths) && drop.paths.length > 0) {
      routeDroppedFiles(drop.paths).catch((error) => console.error("opening dropped files failed", error));
    }
  });
}

/** Whether files are being dragged over the window: the shell reports the drag and the drop. */
const dropStore = {
  listeners: new Set<(on: boolean) => void>(),
  set(on: boolean) {
    for (const listener of this.listeners) listener(on);
  },
};

function DropOverlay() {
  const t = useTranslate();
  const [on, setOn] = useState(false);

  useEffect(() => {
    dropStore.listeners.add(setOn);
    const stopEnter = onEvent("file-drag-enter", () => setOn(true));
    const stopLeave = onEvent("file-drag-leave", () => setOn(false));
    const carriesFiles = (event: DragEvent) => event.dataTransfer?.types.includes("Files") === true;
    const over = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      setOn(true);
    };
    const leave = (event: DragEvent) => {
      if (event.relatedTarget === null) setOn(false);
    };
    const drop = (event: DragEvent) => {
      event.preventDefault();
      setOn(false);
    };
    window.addEventListener("dragenter", over);
    window.addEventListener("dragover", over);
    window.addEventListener("dragleave", leave);
    window.addEventListener("drop", drop);
    return () => {
      stopEnter();
      stopLeave();
      dropStore.listeners.delete(setOn);
      window.removeEventListener("dragenter", over);
      window.removeEventListener("dragover", over);
      window.removeEventListener("dragleave", leave);
      window.removeEventListener("drop", drop);
    };
  }, []);

  const hint = appStore((s) => dropHintKey(s));
  return on ? <div className="drop-overlay">{t(hint)}</div> : null;
}

function TopBar() {
  const t = useTranslate();
  const annex = annexOrganiser();
  const annexOn = appStore((s) => s.settings.plugins.annex !== false) && annex !== undefined;
  return (
    <header className="topbar">
      <div className="brand">
        <span className="brand-logo" aria-hidden="true">
          Q
        </span>
        Quirevale
      </div>
      <TabStrip />
      <div className="topbar-actions">
        <button
          type="button"
          className="icon-btn"
          title={t("home.open")}
          aria-label={t("home.open")}
          onClick={() => void pickAndOpen().catch(() => {})}
        >
          <FolderOpen size={18} />
        </button>
        {annexOn && (
          <button
            type="button"
            className="icon-btn"
            title={t("home.annex")}
            aria-label={t("home.annex")}
            onClick={() => annex?.newAnnexProject()}
          >
            <Layers size={18} />
          </button>
        )}
        <button
          type="button"
          className="icon-btn"
          title={t("tabs.settings")}
          aria-label={t("tabs.settings")}
          onClick={() => appStore.getState().openTab({ kind: "settings" })}
        >
          <Settings size={18} />
        </button>
      </div>
    </header>
  );
}

interface TabLook {
  title: string;
  dirty: boolean;
}

/** A tab's title and unsaved mark; the documents of a bundle show the bundle's name first. */
export function tabLook(tab: Tab, state: AppState, t: Translate): TabLook {
  if (tab.kind === "home") return { title: t("tabs.home"), dirty: false };
  if (tab.kind === "settings") return { title: t("tabs.settings"), dirty: false };
  if (tab.kind === "annex") {
    const annex = tab.annexId ? state.annexes[tab.annexId] : undefined;
    return { title: annex?.project.name ?? "", dirty: annex?.dirty === true };
  }
  const doc = tab.docId ? state.docs[tab.docId] : undefined;
  if (!doc) return { title: "", dirty: false };
  const annex = doc.annexId ? state.annexes[doc.annexId] : undefined;
  if (annex) return { title: `${annex.project.name} › ${doc.model.name}`, dirty: false };
  return { title: doc.model.name, dirty: doc.dirty && doc.annexId === undefined };
}

const TAB_ICONS = { home: House, settings: Settings, editor: FileText, annex: Layers };

function TabStrip() {
  const t = useTranslate();
  const state = appStore();
  const strip = useRef<HTMLDivElement>(null);
  const language = state.settings.language;
  // With many tabs the active one may lie outside the strip's scrolled part; a change of language
  // turns the strip's direction, and with it where its scrolled part lies. The scroll waits for the
  // page's new direction to be laid out.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the language is why the strip is looked at again
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const tabs = [...(strip.current?.children ?? [])] as HTMLElement[];
      const shown = tabs.find((tab) => tab.dataset.tabId === state.activeTab);
      shown?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
    });
    return () => cancelAnimationFrame(frame);
  }, [state.activeTab, language]);
  // Home stands before the strip that scrolls, so that however many tabs are open it stays in reach.
  const home = state.tabs.find((tab) => tab.kind === "home");
  const renderTab = (tab: Tab) => {
    const { title, dirty } = tabLook(tab, state, t);
    const Icon = TAB_ICONS[tab.kind];
    const active = tab.id === state.activeTab;
    return (
      <div
        key={tab.id}
        data-tab-id={tab.id}
        role="tab"
        tabIndex={0}
        aria-selected={active}
        className={`tab${tab.kind === "home" ? " tab-home" : ""}${active ? " active" : ""}`}
        title={title}
        onClick={() => state.setActiveTab(tab.id)}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === " ") state.setActiveTab(tab.id);
        }}
        onMouseDown={(event) => {
          if (event.button === 1) event.preventDefault();
        }}
        onAuxClick={(event) => {
          if (event.button === 1 && tab.kind !== "home") void requestCloseTab(tab.id);
        }}
      >
        <Icon size={15} aria-hidden="true" />
        <span className="tab-title" dir="auto">
          {title}
        </span>
        {dirty && <span className="dirty-dot" role="img" aria-label={t("confirm.unsavedTitle")} />}
        {tab.kind !== "home" && (
          <button
            type="button"
            className="close icon-btn sm"
            title={t("common.close")}
            aria-label={`${t("common.close")}: ${title}`}
            onClick={(event) => {
              event.stopPropagation();
              void requestCloseTab(tab.id);
            }}
          >
            <X size={14} />
          </button>
        )}
      </div>
    );
  };
  return (
    <div className="tabs" role="tablist">
      {home && renderTab(home)}
      <div className="tabs-scroll" ref={strip}>
        {state.tabs.filter((tab) => tab !== home).map(renderTab)}
      </div>
    </div>
  );
}

function Views() {
  const tabs = appStore((s) => s.tabs);
  const activeTab = appStore((s) => s.activeTab);
  const docs = appStore((s) => s.docs);
  const annexes = appStore((s) => s.annexes);
  const openingAtStart = appStore((s) => s.openingAtStart);
  const active = tabs.find((tab) => tab.id === activeTab);
  const { Home, Settings: SettingsView, Editor } = views();
  const AnnexEditor = annexOrganiser()?.AnnexEditor;
  return (
    <main className="views">
      {active?.kind === "home" && !openingAtStart && <Home />}
      {active?.kind === "settings" && <SettingsView />}
      {tabs.map((tab) => {
        if (tab.kind === "editor" && tab.docId && docs[tab.docId]) {
          return (
            <ErrorBoundary key={tab.id}>
              <Editor docId={tab.docId} active={tab.id === activeTab} />
            </ErrorBoundary>
          );
        }
        if (tab.kind === "annex" && tab.annexId && annexes[tab.annexId] && AnnexEditor) {
          return (
            <ErrorBoundary key={tab.id}>
              <AnnexEditor annexId={tab.annexId} active={tab.id === activeTab} />
            </ErrorBoundary>
          );
        }
        return null;
      })}
    </main>
  );
}

function BusyOverlay() {
  const busy = appStore((s) => s.busy);
  if (busy === null) return null;
  return (
    <div className="busy" role="alert" aria-busy="true">
      <div className="busy-card">
        <span className="spinner" aria-hidden="true" />
        <span>{busy}</span>
      </div>
    </div>
  );
}

function Toasts() {
  const t = useTranslate();
  const toasts = appStore((s) => s.toasts);
  const dismiss = appStore((s) => s.dismissToast);
  // While a dialog is open the toasts stay behind its backdrop: a small window's dialog reaches its
  // bottom, and a toast there would cover the dialog's buttons.
  const dialogOpen = modalStore((s) => s.stack.length > 0);
  if (toasts.length === 0) return null;
  return (
    <div className={dialogOpen ? "toasts behind-dialog" : "toasts"} aria-live="polite">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          className={`toast ${toast.kind}`}
          role={toast.kind === "error" ? "alert" : "status"}
        >
          <span className="toast-text">
            {toast.text}
            {toast.detail && (
              <span className="toast-detail" dir="auto">
                {toast.detail}
              </span>
            )}
          </span>
          {toast.action && (
            <button
              type="button"
              className="toast-btn"
              onClick={() => {
                toast.action?.run();
                dismiss(toast.id);
              }}
            >
              {toast.action.label}
            </button>
          )}
          <button
            type="button"
            className="toast-btn icon"
            aria-label={t("common.close")}
            title={t("common.close")}
            onClick={() => dismiss(toast.id)}
          >
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
