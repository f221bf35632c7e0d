import { type ReactNode, useEffect, useState } from "react";
import { FontPicker } from "../editor/fonts/FontPicker";
import { type AppInfo, api } from "../shell/api";
import { NumberInput, Segmented, TextField, Toggle } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";
import { PathText } from "../shell/PathText";
import { updateSettings } from "../shell/settings";
import { appStore, type Language, type Theme } from "../shell/store";
import { checkForUpdates, learnUpdateSource, updateStore } from "../shell/update";
import { annexOrganiser } from "../shell/views";

export function SettingsView() {
  const t = useTranslate();
  const settings = appStore((s) => s.settings);
  const fonts = appStore((s) => s.fonts);
  const [info, setInfo] = useState<AppInfo | null>(null);
  const updateSource = updateStore((s) => s.source);
  useEffect(() => void learnUpdateSource(), []);

  useEffect(() => {
    let shown = true;
    api
      .appInfo()
      .then((reply) => {
        if (shown) setInfo(reply);
      })
      .catch(() => {});
    return () => {
      shown = false;
    };
  }, []);

  const hebrewFonts = fonts.filter((font) => font.hebrew).length;

  return (
    <div className="settings">
      <div className="settings-inner">
        <h1>{t("settings.title")}</h1>

        <Section title={t("settings.general")}>
          <Setting title={t("settings.language")}>
            <Segmented<Language>
              value={settings.language}
              onChange={(language) => updateSettings({ language })}
              options={[
                { value: "he", label: "עברית" },
                { value: "en", label: "English" },
              ]}
            />
          </Setting>
          <Setting title={t("settings.theme")}>
            <Segmented<Theme>
              value={settings.theme}
              onChange={(theme) => updateSettings({ theme })}
              options={[
                { value: "system", label: t("settings.themeSystem") },
                { value: "light", label: t("settings.themeLight") },
                { value: "dark", label: t("settings.themeDark") },
              ]}
            />
          </Setting>
          <Setting title={t("settings.userName")} hint={t("settings.userNameHint")}>
            <TextField
              value={settings.userName}
              commitOnBlur
              style={{ width: 220 }}
              aria-label={t("settings.userName")}
              onChange={(userName) => updateSettings({ userName })}
            />
          </Setting>
          <Setting
            title={t("settings.defaultFont")}
            hint={t("settings.fontsFound", { n: fonts.length, he: hebrewFonts })}
          >
            <div style={{ width: 260 }}>
              <FontPicker
                value={settings.defaultFontId}
                aria-label={t("settings.defaultFont")}
                onChange={(defaultFontId) => updateSettings({ defaultFontId })}
              />
            </div>
          </Setting>
          <Setting title={t("settings.autosave")} hint={t("settings.autosaveHint")}>
            <NumberInput
              value={settings.autosaveSeconds}
              min={0}
              max={3600}
              step={15}
              suffix={t("settings.seconds")}
              aria-label={t("settings.autosave")}
              onChange={(autosaveSeconds) => updateSettings({ autosaveSeconds })}
            />
          </Setting>
        </Section>

        {annexOrganiser() && (
          <Section title={t("settings.plugins")}>
            <Setting title={t("settings.annexPlugin")} hint={t("settings.annexPluginHint")}>
              <Toggle
                checked={settings.plugins.annex !== false}
                label={<span className="visually-hidden">{t("settings.annexPlugin")}</span>}
                onChange={(annex) => updateSettings({ plugins: { ...settings.plugins, annex } })}
              />
            </Setting>
          </Section>
        )}

        <Section title={t("settings.export")}>
          <Setting title={t("settings.resetExportDefaults")} hint={t("settings.resetExportDefaultsHint")}>
            <button
              type="button"
              className="btn sm"
              disabled={Object.keys(settings.exportDefaults ?? {}).length === 0}
              onClick={() => updateSettings({ exportDefaults: {} })}
            >
              {t("common.reset")}
            </button>
          </Setting>
        </Section>

        <Section title={t("settings.updates")}>
          {updateSource === true && (
            <>
              <Setting title={t("settings.autoUpdate")} hint={t("settings.autoUpdateHint")}>
                <Toggle
                  checked={settings.autoUpdate !== false}
                  label={<span className="visually-hidden">{t("settings.autoUpdate")}</span>}
                  onChange={(autoUpdate) => updateSettings({ autoUpdate })}
                />
              </Setting>
              <Setting
                title={t("settings.checkUpdates")}
                hint={
                  // The version keeps its own order; the caption reads in the interface's direction, so
                  // that Hebrew reads "גרסה" before the number.
                  info && (
                    <>
                      {t("settings.version")} <bdi dir="ltr">{info.version}</bdi>
                    </>
                  )
                }
              >
                <button
                  type="button"
                  className="btn sm update-check"
                  onClick={() => void checkForUpdates(true)}
                >
                  {t("settings.checkNow")}
                </button>
              </Setting>
            </>
          )}
          {updateSource === false && <p className="hint">{t("settings.noUpdateSource")}</p>}
        </Section>

        <Section title={t("settings.about")}>
          <dl className="kv">
            <dt className="k">{t("settings.version")}</dt>
            <dd className="v ltr">{info?.version ?? ""}</dd>
            <dt className="k">{t("settings.dataDir")}</dt>
            <dd className="v small">
              <PathText path={info?.dataDir ?? ""} className="ltr" />
            </dd>
          </dl>
          <p className="hint">{t("settings.privacy")}</p>
          <p className="hint">{t("settings.licenses")}</p>
        </Section>
      </div>
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="settings-section">
      <h2>{title}</h2>
      {children}
    </section>
  );
}

function Setting({ title, hint, children }: { title: string; hint?: ReactNode; children: ReactNode }) {
  return (
    <div className="setting">
      <div className="setting-text">
        <div className="setting-title">{title}</div>
        {hint && <div className="hint">{hint}</div>}
      </div>
      {children}
    </div>
  );
}
