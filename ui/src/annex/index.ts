// The annex organiser as the shell finds it.
export { AnnexEditor } from "./AnnexEditor";
export { addFilesToAnnex, annexDocs, newAnnexProject, openRowInEditor, runPreflight } from "./bundle";
