import { Bold, Italic } from "lucide-react";
import { IconButton } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { appStore } from "../../shell/store";
import { fontFamilies, turnedFace } from "./fontFamilies";

export interface FontPickerProps {
  /** A font id, or "" for the user's default font. */
  value: string;
  onChange: (fontId: string) => void;
  "aria-label"?: string;
}

/** Chooses a family from the installed fonts, then bold and italic among its faces. */
export function FontPicker({ value, onChange, ...rest }: FontPickerProps) {
  const t = useTranslate();
  const fonts = appStore((s) => s.fonts);
  const fallback = appStore((s) => s.settings.defaultFontId || s.defaultFont);
  const id = value || fallback;
  const families = fontFamilies(fonts);
  const current = fonts.find((font) => font.id === id);
  const family = current ? families.find((f) => f.name === current.family) : undefined;
  const bold = current && family ? turnedFace(family, current, "bold") : null;
  const italic = current && family ? turnedFace(family, current, "italic") : null;
  const groups = [
    { label: t("font.hebrew"), members: families.filter((f) => f.hebrew) },
    { label: t("font.other"), members: families.filter((f) => !f.hebrew) },
  ];
  return (
    <div className="row font-picker">
      <select
        className="select grow"
        aria-label={rest["aria-label"] ?? t("props.font")}
        value={family ? family.entryId : id}
        onKeyDown={(e) => e.stopPropagation()}
        onChange={(e) => onChange(e.target.value)}
      >
        {!family && <option value={id}>{id}</option>}
        {groups.map(
          (group) =>
            group.members.length > 0 && (
              <optgroup key={group.label} label={group.label}>
                {group.members.map((f) => (
                  <option key={f.entryId} value={f.entryId}>
                    {f.name}
                  </option>
                ))}
              </optgroup>
            ),
        )}
      </select>
      <IconButton
        small
        label={t("font.bold")}
        pressed={current?.bold ?? false}
        icon={<Bold size={14} />}
        disabled={!bold}
        onClick={() => bold && onChange(bold.id)}
      />
      <IconButton
        small
        label={t("font.italic")}
        pressed={current?.italic ?? false}
        icon={<Italic size={14} />}
        disabled={!italic}
        onClick={() => italic && onChange(italic.id)}
      />
    </div>
  );
}
