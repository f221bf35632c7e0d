// The texts of the page view: its tools and the editing of text on the page.

export const pageObjectsHe = {
  "editText.noText": "אין כאן טקסט לעריכה",
  "textEditor.label": "עריכת טקסט",
};

export const pageObjectsEn: Record<keyof typeof pageObjectsHe, string> = {
  "editText.noText": "There is no text here to edit",
  "textEditor.label": "Edit text",
};
