import { Images } from "lucide-react";
import { useState } from "react";
import { Field, NumberInput, Segmented } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../shell/modal";
import { IMAGE_PAGE_OPTIONS, type ImagePdfOptions } from "../shell/model";

const MM_PER_POINT = 25.4 / 72;
const PER_PAGE = ["1", "2", "4", "6"] as const;

/** Asks how `count` images are laid out on pages; answers nothing when cancelled. */
export const askImageLayout = (count: number) =>
  openModal<ImagePdfOptions>((close) => <ImagesToPdfDialog count={count} close={close} />);

/** How images are laid out when they become a PDF; closes with the options, or nothing. */
export function ImagesToPdfDialog({ count, close }: { count: number; close: Close<ImagePdfOptions> }) {
  const t = useTranslate();
  const [options, setOptions] = useState<ImagePdfOptions>(IMAGE_PAGE_OPTIONS);
  const change = (partial: Partial<ImagePdfOptions>) => setOptions((current) => ({ ...current, ...partial }));

  return (
    <Modal
      title={t("images.title", { n: count })}
      icon={<Images size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => close(options)}
          confirm={t("common.ok")}
          focus="confirm"
        />
      }
    >
      <Field label={t("images.layout")}>
        <Segmented
          value={options.mode}
          onChange={(mode) => change({ mode })}
          options={[
            { value: "fitPage", label: t("images.fitA4") },
            { value: "imageSize", label: t("images.imageSize") },
          ]}
        />
      </Field>
      {options.mode === "fitPage" && (
        <>
          <Field label={t("images.perPage")}>
            <Segmented
              value={String(options.perPage)}
              onChange={(perPage) => change({ perPage: Number(perPage) })}
              options={PER_PAGE.map((n) => ({ value: n, label: n }))}
            />
          </Field>
          <Field label={t("images.margin")}>
            <NumberInput
              value={Math.round(options.margin * MM_PER_POINT)}
              min={0}
              max={50}
              suffix="mm"
              aria-label={t("images.margin")}
              onChange={(mm) => change({ margin: mm / MM_PER_POINT })}
            />
          </Field>
        </>
      )}
      <p className="hint">{t("images.hint")}</p>
    </Modal>
  );
}
