import { History } from "lucide-react";
import { api, type VersionEntry } from "../shell/api";
import { openProjectFile } from "../shell/files";
import { isolate, useTranslate } from "../shell/i18n/translate";
import { type Close, Modal, openModal } from "../shell/modal";
import { displayName } from "../shell/paths";

/**
 * Lists the kept versions of a project file and opens the chosen one as a recovery copy. When the
 * versions cannot be listed, no dialog is shown.
 */
export async function openVersionsDialog(projectPath: string): Promise<void> {
  let versions: VersionEntry[];
  try {
    versions = await api.listVersions(projectPath);
  } catch {
    return;
  }
  const chosen = await openModal<VersionEntry>((close) => (
    <VersionsDialog name={displayName(projectPath)} versions={versions} close={close} />
  ));
  if (chosen) await openProjectFile(chosen.path, { asRecovery: true });
}

/**
 * A version's label is the local time at which its content was saved, "2024-03-07 14-05-09", with a
 * count after it for the second and later copies of one second. Shown as a date and time; other
 * labels as they are.
 */
export function versionText(label: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2}) (\d{2})-(\d{2})-(\d{2})(?: (\d+))?$/.exec(label);
  if (!match) return label;
  const [, year, month, day, hour, minute, second, count] = match;
  const shown = `${day}/${month}/${year} ${hour}:${minute}:${second}`;
  return count === undefined ? shown : `${shown} (${Number(count)})`;
}

function VersionsDialog({
  name,
  versions,
  close,
}: {
  name: string;
  versions: VersionEntry[];
  close: Close<VersionEntry>;
}) {
  const t = useTranslate();
  return (
    <Modal
      title={t("versions.title", { name: isolate(name) })}
      icon={<History size={18} />}
      onClose={() => close()}
    >
      {versions.length === 0 ? (
        <p className="hint">{t("annex.noVersions")}</p>
      ) : (
        <>
          <p>{t("versions.what")}</p>
          <p className="hint">{t("versions.hint")}</p>
          <ul className="list versions-list">
            {versions.map((version) => {
              return (
                <li key={version.path}>
                  <button type="button" className="list-item" onClick={() => close(version)}>
                    <History size={16} aria-hidden="true" />
                    <span className="grow version-label">
                      {t("versions.savedAt", { time: isolate(versionText(version.label)) })}
                    </span>
                    <span className="btn sm">{t("annex.openVersion")}</span>
                  </button>
                </li>
              );
            })}
          </ul>
        </>
      )}
    </Modal>
  );
}
