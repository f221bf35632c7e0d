import { useSortable } from "@dnd-kit/sortable";
import { memo, useEffect, useMemo, useState } from "react";
import type { Obj, PageModel, SourceInfo } from "../../shell/model";
import { cssMatrix, matMul, matScale, pageBox, resizeFactor } from "../geometry";
import { PageCanvas } from "../PageCanvas";
import { ObjectView } from "../render/ObjectView";
import { thumbScale } from "./thumbLayout";

/**
 * How long a page's objects stay unchanged before its thumbnail shows them: a drag or a word typed
 * is drawn there once, when it rests, and not at every move or key (on a page of many objects each
 * drawing of the thumbnail cost more than the event itself).
 */
export const OBJECTS_REST_MS = 250;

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
  const objects = useRested(page.objects, OBJECTS_REST_MS);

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
          {props.draw && <ThumbnailObjects objects={objects} width={box.baseW} height={box.baseH} />}
        </span>
      </span>
      <span className="thumb-num">{index + 1}</span>
      {page.rotation !== 0 && <span className="badge">{page.rotation}°</span>}
    </button>
  );
});

const ThumbnailObjects = memo(function ThumbnailObjects(props: {
  objects: readonly Obj[];
  width: number;
  height: number;
}) {
  if (props.objects.length === 0) return null;
  return (
    <svg
      className="thumb-objects"
      width={props.width}
      height={props.height}
      overflow="visible"
      aria-hidden="true"
    >
      {props.objects.map((obj) => (
        <ObjectView key={obj.id} obj={obj} />
      ))}
    </svg>
  );
});

/** The value as it was once it stopped changing for `ms`; the first value at once. */
function useRested<T>(value: T, ms: number): T {
  const [rested, setRested] = useState(value);
  useEffect(() => {
    if (value === rested) return;
    const timer = setTimeout(() => setRested(value), ms);
    return () => clearTimeout(timer);
  }, [value, rested, ms]);
  return rested;
}
