// Serves a built site: node tests/web/serve.mjs SITE PORT HOST (scripts/web-serve.sh).
import {serve} from "./harness.mjs";

const [site = "build-web/site", port = "8080", host = "127.0.0.1"] = process.argv.slice(2);
const {base} = await serve(site, Number(port), host);
console.log(`serving ${site} on ${base}`);
