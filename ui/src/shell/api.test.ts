import { afterEach, describe, expect, it } from "vitest";
import { setTransport } from "../bridge";
import { api, decodeAnnexPreview, errorText } from "./api";

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

function record(reply: () => Response = () => Response.json(null)): Sent[] {
  const sent: Sent[] = [];
  setTransport(async (url, init) => {
    sent.push({ url, headers: init.headers as Record<string, string>, body: init.body });
    return reply();
  });
  return sent;
}

afterEach(() => setTransport(() => Promise.reject(new Error("no transport in tests"))));

describe("command wrappers", () => {
  it("sends missing optional arguments as null", async () => {
    const sent = record();
    await api.openPaths(["/tmp/a.pdf"]);
    await api.imagesToSource(["/tmp/a.png"], {
      mode: "fitPage",
      pageWidth: 1,
      pageHeight: 1,
      margin: 0,
      perPage: 1,
      autoOrient: true,
    });
    expect(sent[0]?.url).toBe("quirevale://app/ipc/open_paths");
    expect(JSON.parse(sent[0]?.body as string)).toEqual({ paths: ["/tmp/a.pdf"], password: null });
    expect(JSON.parse(sent[1]?.body as string).name).toBeNull();
  });

  it("sends raw bodies as byte arrays with their headers", async () => {
    const sent = record();
    const bytes = new Uint8Array([1, 2, 3]);
    await api.writeBytes("C:\\Temp\\a b#1.png", bytes);
    await api.addAsset(bytes, true);
    expect(sent[0]?.headers["x-path"]).toBe("C%3A%5CTemp%5Ca%20b%231.png");
    expect(sent[0]?.headers["content-type"]).toBe("application/octet-stream");
    expect(sent[0]?.body).toBe(bytes);
    expect(sent[1]?.headers["x-remove-bg"]).toBe("1");
  });

  it("fails with the back-end's error text and gives raw replies as bytes", async () => {
    record(() => new Response(JSON.stringify("unknown source: s1"), { status: 500 }));
    await expect(api.sourceBytes("s1")).rejects.toBe("unknown source: s1");
    record(
      () =>
        new Response(new Uint8Array([37, 80]), { headers: { "content-type": "application/octet-stream" } }),
    );
    const bytes = await api.sourceBytes("s1");
    expect(new Uint8Array(bytes)).toEqual(new Uint8Array([37, 80]));
  });

  it("splits the annex preview into its report and PDF", () => {
    const reply = new Uint8Array([2, 0, 0, 0, 123, 125, 37, 80, 68, 70]);
    const { report, pdf } = decodeAnnexPreview(reply.buffer);
    expect(report).toEqual({});
    expect([...pdf]).toEqual([37, 80, 68, 70]);
  });

  it.each([
    ["wrong password", "wrong password"],
    [new Error("boom"), "boom"],
    [{ message: 42 }, "42"],
    [7, "7"],
  ])("errorText(%o) is %s", (failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});
