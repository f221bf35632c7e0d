// A page's header, footer, numbers and watermark as the export will draw them, in display points.

import { appStore } from "../../shell/store";
import { svgMatrix } from "./drawing";
import type { DecorationItem } from "./renderService";
import { useAssetUrl } from "./useRender";

interface DecorationsLayerProps {
  items: readonly DecorationItem[];
  width: number;
  height: number;
  scale: number;
}

export function DecorationsLayer({ items, width, height, scale }: DecorationsLayerProps) {
  if (items.length === 0) return null;
  return (
    <svg
      className="deco-svg"
      aria-hidden="true"
      width={width * scale}
      height={height * scale}
      viewBox={`0 0 ${width} ${height}`}
    >
      {items.map((item, i) => {
        if (item.path)
          return (
            <path
              // biome-ignore lint/suspicious/noArrayIndexKey: the back-end's list, in its order
              key={i}
              d={item.path}
              transform={svgMatrix(item.matrix)}
              fill={item.color}
              fillOpacity={item.opacity}
            />
          );
        if (item.imageAssetId)
          // biome-ignore lint/suspicious/noArrayIndexKey: the back-end's list, in its order
          return <DecorationImage key={i} item={item} pageW={width} pageH={height} />;
        return null;
      })}
    </svg>
  );
}

/** Centred on the page and not turned: the item carries no angle for its image. */
function DecorationImage({ item, pageW, pageH }: { item: DecorationItem; pageW: number; pageH: number }) {
  const asset = appStore((s) => (item.imageAssetId ? s.assets[item.imageAssetId] : undefined));
  const url = useAssetUrl(asset ? item.imageAssetId : null);
  if (!asset || !url) return null;
  const w = item.width;
  const h = (w * asset.height) / Math.max(1, asset.width);
  return (
    <image
      href={url}
      x={(pageW - w) / 2}
      y={(pageH - h) / 2}
      width={w}
      height={h}
      preserveAspectRatio="none"
      opacity={item.opacity}
    />
  );
}
