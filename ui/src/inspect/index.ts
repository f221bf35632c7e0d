export { InspectorDialog, inspectExportedFile, openInspector } from "./inspector";
