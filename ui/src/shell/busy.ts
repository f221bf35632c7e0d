import { translate } from "./i18n/translate";
import { appStore } from "./store";

/** Runs an operation under the busy overlay, which goes in every outcome. */
export async function whileBusy<T>(key: string, run: () => Promise<T>): Promise<T> {
  appStore.getState().setBusy(translate(key));
  try {
    return await run();
  } finally {
    appStore.getState().setBusy(null);
  }
}
