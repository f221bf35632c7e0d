import { History } from "lucide-react";
import { api, type VersionEntry } from "../shell/api";
import { openProjectFile } from "../shell/files";
import { useTranslate } from "../shell/i18n/translate";
import { type Close, Modal, openModal } from "../shell/modal";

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
    <VersionsDialog versions={versions} close={close} />
  ));
  if (chosen) await openProjectFile(chosen.path, { asRecovery: true });
}

/**
 * A version's label is the local time of the save it preceded, "2024-03-07 14-05-09", with a count
 * after it for the second and later saves of one second. Shown as a date and time; other labels as
 * they are.
 */
export function versionText(label: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2}) (\d{2})-(\d{2})-(\d{2})(?: (\d+))?$/.exec(label);
  if (!match) return label;
  const [, year, month, day, hour, minute, second, count] = match;
  const shown = `${day}/${month}/${year} ${hour}:${minute}:${second}`;
  return count === undefined ? shown : `${shown} (${Number(count)})`;
}

function VersionsDialog({ versions, close }: { versions: VersionEntry[]; close: Close<VersionEntry> }) {
  const t = useTranslate();
  return (
    <Modal title={t("annex.versions")} icon={<History size={18} />} onClose={() => close()}>
      {versions.length === 0 ? (
        <p className="hint">{t("annex.noVersions")}</p>
      ) : (
        <>
          <p className="hint">{t("versions.hint")}</p>
          <ul className="list versions-list">
            {versions.map((version) => {
              return (
                <li key={version.path}>
                  <button type="button" className="list-item" onClick={() => close(version)}>
                    <History size={16} aria-hidden="true" />
                    <span className="grow version-label">
                      <bdi dir="ltr">{versionText(version.label)}</bdi>
                    </span>
                    <span className="btn sm">{t("versions.open")}</span>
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
