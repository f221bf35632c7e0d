// The composition root: the features join the shell here, before anything is drawn or opened.

import { createRoot } from "react-dom/client";
import { EditorView } from "./editor";
import { dropFiles } from "./editor/pages/insertion";
import { forgetSourcePdf, getSourcePage, loadSourcePdf, sourceBytesArrived } from "./editor/pdf";
import { viewStore } from "./editor/viewState";
import { HomeView } from "./home/HomeView";
import { SettingsView } from "./settings/SettingsView";
import { AppRoot } from "./shell/AppRoot";
import { narrowInterfaceFont } from "./shell/interfaceFont";
import { installEventSink } from "./shell/native";
import { applyTheme, watchSystemTheme } from "./shell/settings";
import { provideSourcePdfs } from "./shell/sourcePdfs";
import { appStore } from "./shell/store";
import { bindTextUndo } from "./shell/textUndo";
import { provideViews } from "./shell/views";
import { resetAutosaveClock, startUp } from "./shell/windowDuties";
import "./annex";
import "./export";
import "./home";
import "./inspect";
import "./projects";
import "./scans";
import "./shell/styles.css";

provideViews({ Home: HomeView, Settings: SettingsView, Editor: EditorView, dropIntoDoc: dropFiles });
provideSourcePdfs({
  load: loadSourcePdf,
  page: getSourcePage,
  bytesArrived: sourceBytesArrived,
  forget: forgetSourcePdf,
});

installEventSink();

// The journeys set up through the stores what no tool makes yet. They are reached only when the
// window is driven by automation, which the program allows only when started for it.
if (navigator.webdriver) Object.assign(window, { __quirevaleStore: appStore, __quirevaleViews: viewStore });

// The interface draws its own menus; the web view's menu stays only where text is edited.
document.addEventListener("contextmenu", (event) => {
  const target = event.target as HTMLElement | null;
  if (!target?.closest("input, textarea")) event.preventDefault();
});

bindTextUndo();
resetAutosaveClock();
applyTheme();
watchSystemTheme();
narrowInterfaceFont();
// The questions of start-up go out now, so that the start-up files are read while React draws its
// first, empty frame; an effect of the root would ask them only after that frame.
void startUp();

const root = document.getElementById("root");
if (root) createRoot(root).render(<AppRoot />);
