const two = (n: number) => String(n).padStart(2, "0");

/** Local time as 2024-03-05T09:07:02+02:00: the offset east of UTC, "+" for none. */
export function localIsoTimestamp(date: Date): string {
  const east = -date.getTimezoneOffset();
  const sign = east >= 0 ? "+" : "-";
  const offset = Math.abs(east);
  return (
    `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}` +
    `T${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}` +
    `${sign}${two(Math.floor(offset / 60))}:${two(offset % 60)}`
  );
}
