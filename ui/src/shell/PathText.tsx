import { Fragment } from "react";
import { displayPath } from "./paths";

/**
 * A file path, always left to right. Each folder name is isolated: otherwise two Hebrew folder
 * names in a row would merge into one right-to-left run and show in swapped order.
 */
export function PathText({ path, className = "path" }: { path: string; className?: string }) {
  const shown = displayPath(path);
  const parts = shown.split("/");
  return (
    <span className={className} dir="ltr" title={shown}>
      {parts.map((part, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: the parts of one path never move
        <Fragment key={index}>
          {index > 0 && "/"}
          <bdi>{part}</bdi>
        </Fragment>
      ))}
    </span>
  );
}
