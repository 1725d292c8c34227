#!/usr/bin/env node
// A stand-in for the links calls of the hosted API, for tests only:
//
//   POST   /api/links                {objects, wrappedShareKey?, validUntil?, shareLocation?} -> {shareId, files}
//   GET    /api/links                -> {links: [{shareId, createdAt, wrappedShareKey?, shareLocation?, numberOfFiles}]}
//   DELETE /api/links/{id}
//   GET    /api/link-keys-rewrap     -> {keys: [...]}
//   POST   /api/get-wrapped-keys     {keys: [...]} -> {files: [...]}
//   POST   /api/link-keys            {keys: [...]}
//   POST   /api/report-share/{id}    (no authorization)
//
// Every other /api/ call needs "authorization: Bearer TOKEN" (--token). What the server would
// know of the bucket (the descriptions it hands out) is set by the test:
//   POST /_test/config {files, pending, thumbs: {key: description}, failLinkKeys}
//   GET  /_test/requests -> [{method, path, headers, body}]    GET /_test/records -> [...]
// Prints "links stand-in listening on 127.0.0.1:PORT" once it serves.

'use strict';

const http = require('http');
const crypto = require('crypto');

let token = 'test-token';
for (let i = 2; i < process.argv.length; i += 2) {
    if (process.argv[i] === '--token') token = process.argv[i + 1];
}

const links = [];
const records = [];
const requests = [];
let config = { files: [], pending: [], thumbs: {}, failLinkKeys: false };

function reply(res, status, body) {
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(body === undefined ? '' : JSON.stringify(body));
}

const server = http.createServer((req, res) => {
    let chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
        const raw = Buffer.concat(chunks).toString('utf8');
        let body = null;
        if (raw.length) {
            try { body = JSON.parse(raw); } catch (e) { return reply(res, 400, { error: 'bad json' }); }
        }
        const path = req.url.split('?')[0];
        if (path.startsWith('/_test/')) {
            if (path === '/_test/config') { config = Object.assign(config, body || {}); return reply(res, 200, {}); }
            if (path === '/_test/requests') return reply(res, 200, requests);
            if (path === '/_test/records') return reply(res, 200, records);
            return reply(res, 404, {});
        }
        requests.push({ method: req.method, path, headers: req.headers, body });
        const report = path.match(/^\/api\/report-share\/([^/]+)$/);
        if (report && req.method === 'POST') return reply(res, 200, {});
        if (req.headers['authorization'] !== 'Bearer ' + token) return reply(res, 401, { error: 'unauthorized' });

        if (path === '/api/links' && req.method === 'POST') {
            if (!body || !Array.isArray(body.objects)) return reply(res, 400, { error: 'objects' });
            const shareId = crypto.randomBytes(6).toString('hex');
            links.push({ shareId, createdAt: new Date().toISOString(), body });
            return reply(res, 200, { shareId, files: config.files });
        }
        if (path === '/api/links' && req.method === 'GET') {
            return reply(res, 200, { links: links.map((l) => {
                const row = { shareId: l.shareId, createdAt: l.createdAt, numberOfFiles: l.body.objects.length };
                if (l.body.wrappedShareKey) row.wrappedShareKey = l.body.wrappedShareKey;
                if (l.body.shareLocation) row.shareLocation = l.body.shareLocation;
                return row;
            }) });
        }
        const one = path.match(/^\/api\/links\/([^/]+)$/);
        if (one && req.method === 'DELETE') {
            const at = links.findIndex((l) => l.shareId === decodeURIComponent(one[1]));
            if (at < 0) return reply(res, 404, { error: 'no such link' });
            links.splice(at, 1);
            res.writeHead(204); return res.end();
        }
        if (path === '/api/link-keys-rewrap' && req.method === 'GET') return reply(res, 200, { keys: config.pending });
        if (path === '/api/get-wrapped-keys' && req.method === 'POST') {
            const files = (body.keys || []).filter((k) => config.thumbs[k]).map((k) => config.thumbs[k]);
            return reply(res, 200, { files });
        }
        if (path === '/api/link-keys' && req.method === 'POST') {
            if (config.failLinkKeys) return reply(res, 500, { error: 'storage failed' });
            for (const r of body.keys) records.push(r);
            return reply(res, 200, {});
        }
        return reply(res, 404, { error: 'not found' });
    });
});

server.listen(0, '127.0.0.1', () => {
    console.log('links stand-in listening on 127.0.0.1:' + server.address().port);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
