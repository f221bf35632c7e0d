import { FilePlus2, FileText, FolderOpen, History, Images, Layers, Package, Trash2 } from "lucide-react";
import { type ReactNode, useEffect, useState } from "react";
import { type AutosaveEntry, api } from "../shell/api";
import { IconButton } from "../shell/atoms";
import { dialogs } from "../shell/dialogs";
import { toastFailure } from "../shell/failure";
import {
  displayName,
  isProjectPath,
  newBlankDocument,
  openAny,
  openProjectFile,
  pickAndOpen,
  pickImages,
  stripExt,
} from "../shell/files";
import { isolate, translate, useTranslate } from "../shell/i18n/translate";
import { newDocFromSource } from "../shell/ids";
import { openModal } from "../shell/modal";
import { PathText } from "../shell/PathText";
import { keysInUse } from "../shell/project/autosave";
import { updateSettings } from "../shell/settings";
import { appStore } from "../shell/store";
import { annexOrganiser } from "../shell/views";
import { ImagesToPdfDialog } from "./ImagesToPdfDialog";

const store = () => appStore.getState();
const ignore = () => {};

/**
 * Autosave files that the running program writes itself, or that open work was recovered from and
 * has not yet written elsewhere, are not offered for recovery.
 */
function recoverable(entries: AutosaveEntry[]): AutosaveEntry[] {
  const inUse = keysInUse();
  return entries.filter((entry) => !inUse.has(entry.key));
}

async function imagesToPdf(): Promise<void> {
  const paths = await pickImages(true);
  const [first] = paths;
  if (first === undefined) return;
  const options = await openModal<Parameters<typeof api.imagesToSource>[1]>((close) => (
    <ImagesToPdfDialog count={paths.length} close={close} />
  ));
  if (!options) return;
  store().setBusy(translate("busy.converting"));
  try {
    const source = await api.imagesToSource(paths, options, null);
    store().addSources([source]);
    // Dirty from the start: the new document exists nowhere else until it is saved.
    store().addDoc(newDocFromSource(source, stripExt(displayName(first))), { dirty: true });
  } catch (error) {
    toastFailure("err.convert", error);
  } finally {
    store().setBusy(null);
  }
}

export function HomeView() {
  const t = useTranslate();
  const recent = appStore((s) => s.settings.recent);
  const annex = annexOrganiser();
  const annexOn = appStore((s) => s.settings.plugins.annex !== false) && annex !== undefined;
  const [recovery, setRecovery] = useState<AutosaveEntry[]>([]);

  useEffect(() => {
    let shown = true;
    api
      .listAutosaves()
      .then((entries) => {
        if (shown) setRecovery(recoverable(entries));
      })
      .catch(ignore);
    return () => {
      shown = false;
    };
  }, []);

  const forget = (key: string) => setRecovery((entries) => entries.filter((entry) => entry.key !== key));

  // The file stays until the recovered work has been autosaved again or saved as a project.
  const recover = async (entry: AutosaveEntry) => {
    if (await openProjectFile(entry.path, { asRecovery: true, recoveredFrom: entry.key })) forget(entry.key);
  };

  const discard = async (entry: AutosaveEntry) => {
    await api.discardAutosave(entry.key).catch(ignore);
    forget(entry.key);
  };

  const run = (action: () => Promise<unknown> | unknown) => () => {
    Promise.resolve()
      .then(action)
      .catch((error) => toastFailure("err.action", error));
  };

  return (
    <div className="home">
      <div className="home-inner">
        <h1>{t("home.title")}</h1>
        <p className="lead">{t("home.lead")}</p>

        {recovery.length > 0 && (
          <section className="banner info recovery">
            <div className="row">
              <History size={18} aria-hidden="true" />
              <strong>{t("home.recoverTitle")}</strong>
            </div>
            <ul className="recovery-list">
              {recovery.map((entry) => (
                <li key={entry.key} className="row">
                  <span className="grow">
                    {entry.names.length > 0
                      ? t("home.recoverNamed", {
                          names: entry.names.map((name) => `"${isolate(name)}"`).join(", "),
                          date: entry.modified,
                        })
                      : t("home.recoverItem", { date: entry.modified })}
                  </span>
                  <button type="button" className="btn sm primary" onClick={() => void recover(entry)}>
                    {t("home.recover")}
                  </button>
                  <IconButton
                    label={t("home.discard")}
                    small
                    onClick={() => void discard(entry)}
                    icon={<Trash2 size={15} />}
                  />
                </li>
              ))}
            </ul>
          </section>
        )}

        <div className="cards">
          <Card
            icon={<FolderOpen size={20} />}
            title={t("home.open")}
            desc={t("home.openDesc")}
            onClick={run(pickAndOpen)}
          />
          {annexOn && (
            <Card
              icon={<Layers size={20} />}
              title={t("home.annex")}
              desc={t("home.annexDesc")}
              onClick={run(() => annex?.newAnnexProject())}
            />
          )}
          <Card
            icon={<Images size={20} />}
            title={t("home.images")}
            desc={t("home.imagesDesc")}
            onClick={run(imagesToPdf)}
          />
          <Card
            icon={<FilePlus2 size={20} />}
            title={t("home.blank")}
            desc={t("home.blankDesc")}
            onClick={run(() => newBlankDocument())}
          />
        </div>

        <div className="drop-hint">{t("home.drop")}</div>

        {recent.length > 0 && (
          <section className="recent">
            <div className="row">
              <h2 className="section-title grow">{t("home.recent")}</h2>
              <button type="button" className="btn sm ghost" onClick={() => updateSettings({ recent: [] })}>
                {t("home.clearRecent")}
              </button>
            </div>
            <ul className="list">
              {recent.map((path) => (
                <li key={path} className="recent-line">
                  <button
                    type="button"
                    className="list-item recent-item"
                    onClick={run(() => openAny([path]))}
                  >
                    {isProjectPath(path) ? (
                      <Package size={18} className="accent" aria-hidden="true" />
                    ) : (
                      <FileText size={18} aria-hidden="true" />
                    )}
                    <span className="recent-text">
                      <span className="recent-name">
                        <bdi>{displayName(path)}</bdi>
                      </span>
                      <PathText path={path} />
                    </span>
                  </button>
                  {isProjectPath(path) && (
                    <button
                      type="button"
                      className="icon-btn sm"
                      title={t("annex.versions")}
                      aria-label={`${t("annex.versions")}: ${displayName(path)}`}
                      onClick={run(() => dialogs.versions(path))}
                    >
                      <History size={15} />
                    </button>
                  )}
                </li>
              ))}
            </ul>
          </section>
        )}
      </div>
    </div>
  );
}

function Card(props: { icon: ReactNode; title: string; desc: string; onClick: () => void }) {
  return (
    <button type="button" className="card" onClick={props.onClick}>
      <span className="card-icon" aria-hidden="true">
        {props.icon}
      </span>
      <span className="card-title">{props.title}</span>
      <span className="card-desc">{props.desc}</span>
    </button>
  );
}
