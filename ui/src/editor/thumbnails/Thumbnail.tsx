import { useSortable } from "@dnd-kit/sortable";
import { memo, useMemo } from "react";
import type { PageModel, SourceInfo } from "../../shell/model";
import { cssMatrix, matMul, matScale, pageBox, resizeFactor } from "../geometry";
import { PageCanvas } from "../PageCanvas";
import { ObjectView } from "../render/ObjectView";
import { thumbScale } from "./thumbLayout";

interface ThumbnailProps {
  page: PageModel;
  index: number;
  top: number;
  sources: Readonly<Record<string, SourceInfo>>;
  current: boolean;
  selected: boolean;
  /** False while the list moves: its pictures wait until it rests. */
  draw: boolean;
  onClick(pageId: string, event: React.MouseEvent | React.KeyboardEvent): void;
  onMenu(pageId: string, event: React.MouseEvent): void;
}

/** One page of the sidebar: its picture at the size its box needs, its number and its own turn. */
export const Thumbnail = memo(function Thumbnail(props: ThumbnailProps) {
  const { page, index, top, sources, current, selected } = props;
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: page.id,
  });
  // biome-ignore lint/correctness/useExhaustiveDependencies: the box depends on these parts of the page only
  const box = useMemo(
    () => pageBox(page, sources),
    [page.source, page.rotation, page.crop, page.resize, sources],
  );
  const f = thumbScale(box.finalW, box.finalH);
  const pixelScale = f * resizeFactor(box) * (window.devicePixelRatio || 1);
  const moved = transform ? `translate3d(0, ${transform.y}px, 0)` : undefined;

  return (
    <button
      type="button"
      ref={setNodeRef}
      className={`thumb${current ? " current" : ""}${selected ? " selected" : ""}`}
      data-page-index={index}
      data-page-id={page.id}
      style={{
        top,
        transform: moved,
        transition,
        opacity: isDragging ? 0.6 : undefined,
        zIndex: isDragging ? 5 : undefined,
      }}
      {...attributes}
      {...listeners}
      onClick={(event) => props.onClick(page.id, event)}
      onContextMenu={(event) => props.onMenu(page.id, event)}
    >
      <span className="thumb-page" style={{ width: box.finalW * f, height: box.finalH * f }}>
        <span
          className="page-content"
          style={{
            width: box.baseW,
            height: box.baseH,
            transform: cssMatrix(matMul(box.baseToFinal, matScale(f))),
          }}
        >
          {page.resize && (
            <span className="page-resize-ground" style={{ width: box.baseW, height: box.baseH }} />
          )}
          <PageCanvas
            page={page}
            baseW={box.baseW}
            baseH={box.baseH}
            pixelScale={pixelScale}
            visible={props.draw}
            behindView
          />
          {props.draw && page.objects.length > 0 && (
            <svg
              className="thumb-objects"
              width={box.baseW}
              height={box.baseH}
              overflow="visible"
              aria-hidden="true"
            >
              {page.objects.map((obj) => (
                <ObjectView key={obj.id} obj={obj} />
              ))}
            </svg>
          )}
        </span>
      </span>
      <span className="thumb-num">{index + 1}</span>
      {page.rotation !== 0 && <span className="badge">{page.rotation}°</span>}
    </button>
  );
});
