// The texts of the document editor, its dialogs and the export dialog.

export const editorHe = {};

export const editorEn: Record<keyof typeof editorHe, string> = {};
