// A stand-in for the window shell, for tests and the development preview page only.

import { setTransport } from "../bridge";

export type Handler = (args: Record<string, unknown>, init: RequestInit) => unknown;

export interface FakeShell {
  calls: { name: string; args: Record<string, unknown> }[];
  handlers: Record<string, Handler>;
  called(name: string): Record<string, unknown>[];
}

export function installFakeShell(handlers: Record<string, Handler> = {}): FakeShell {
  const shell: FakeShell = {
    calls: [],
    handlers,
    called: (name) => shell.calls.filter((call) => call.name === name).map((call) => call.args),
  };
  setTransport(async (url, init) => {
    const name = decodeURIComponent(url.slice(url.lastIndexOf("/") + 1));
    const args = typeof init.body === "string" ? (JSON.parse(init.body) as Record<string, unknown>) : {};
    shell.calls.push({ name, args });
    const handler = shell.handlers[name];
    if (!handler) return Response.json(`Command ${name} not found`, { status: 404 });
    try {
      const result = await handler(args, init);
      if (result instanceof Uint8Array || result instanceof ArrayBuffer) {
        return new Response(result as BodyInit, { headers: { "content-type": "application/octet-stream" } });
      }
      return Response.json(result ?? null);
    } catch (error) {
      return Response.json(error instanceof Error ? error.message : String(error), { status: 500 });
    }
  });
  return shell;
}

export function fakeSource(id: string, name: string, pageCount = 1, extra: Record<string, unknown> = {}) {
  return {
    id,
    name,
    path: `/home/user/${name}`,
    pageCount,
    pages: Array.from({ length: pageCount }, () => ({ width: 595.276, height: 841.89, rotation: 0 })),
    sha256: `hash-${id}`,
    fileSize: 1000,
    wasEncrypted: false,
    editingRestricted: false,
    hasSignatures: false,
    hasForms: false,
    fromImage: false,
    title: "",
    ...extra,
  };
}
