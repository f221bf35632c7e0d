import { translate } from "../../shell/i18n/translate";
import { native } from "../../shell/native";
import { IMAGE_EXT } from "../../shell/paths";

/** Asks for one image file; null when the user chose none. */
export async function pickOneImage(): Promise<string | null> {
  const chosen = await native.openDialog({
    multiple: false,
    filters: [{ name: translate("filter.images"), extensions: [...IMAGE_EXT] }],
  });
  return typeof chosen === "string" ? chosen : null;
}
