// How several images chosen together become rows: one exhibit of all of them, or one each.

import { useState } from "react";
import { Field, Segmented } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../shell/modal";

export interface ImagesChoice {
  mode: "together" | "each";
  perPage: number;
}

const PER_PAGE = ["1", "2", "4", "6"] as const;

function ImagesDialog({ count, close }: { count: number; close: Close<ImagesChoice> }) {
  const t = useTranslate();
  const [mode, setMode] = useState<ImagesChoice["mode"]>("together");
  const [perPage, setPerPage] = useState<(typeof PER_PAGE)[number]>("1");
  return (
    <Modal
      title={t("annex.imagesTitle", { n: count })}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => close({ mode, perPage: mode === "together" ? Number(perPage) : 1 })}
          confirm={t("common.ok")}
          focus="confirm"
        />
      }
    >
      <p>{t("annex.imagesBody")}</p>
      <Segmented
        value={mode}
        onChange={setMode}
        options={[
          { value: "together", label: t("annex.imagesTogether") },
          { value: "each", label: t("annex.imagesEach") },
        ]}
      />
      {mode === "together" && (
        <Field label={t("images.perPage")}>
          <Segmented
            value={perPage}
            onChange={setPerPage}
            options={PER_PAGE.map((value) => ({ value, label: value }))}
          />
        </Field>
      )}
    </Modal>
  );
}

/** Asks how `count` images are arranged; undefined when the user cancels. */
export function askImageArrangement(count: number): Promise<ImagesChoice | undefined> {
  return openModal<ImagesChoice>((close) => <ImagesDialog count={count} close={close} />);
}
