// One step of an OpenRGB SDK client (the npm package openrgb-sdk, written by
// others) against the running program:
//   node sdk-client.js PORT VERSION list
//   node sdk-client.js PORT VERSION all RRGGBB
//   node sdk-client.js PORT VERSION one LED RRGGBB
//   node sdk-client.js PORT VERSION mode NAME
// VERSION is "default" (the package's own, 5) or the version to force.
// Prints one JSON line with what the client saw, after its requests have been
// answered, and exits 0; anything that throws exits 1.
'use strict';

const { Client } = require('openrgb-sdk');

function colour(hex) {
    return {
        red: parseInt(hex.slice(0, 2), 16),
        green: parseInt(hex.slice(2, 4), 16),
        blue: parseInt(hex.slice(4, 6), 16),
    };
}

async function main() {
    const [port, version, step, ...rest] = process.argv.slice(2);
    const settings = version === 'default' ? {} : { forceProtocolVersion: Number(version) };
    const client = new Client('tarvelon-e2e', Number(port), '127.0.0.1', settings);
    await client.connect(5000);
    const count = await client.getControllerCount();
    if (count < 1)
        throw new Error('no controller listed');
    const device = await client.getControllerData(0);
    const direct = device.modes.findIndex((m) => m.name === 'Direct');
    if (step === 'all') {
        await client.updateMode(0, 'Direct');
        client.updateLeds(0, device.leds.map(() => colour(rest[0])));
    } else if (step === 'one') {
        await client.updateMode(0, 'Direct');
        client.updateSingleLed(0, Number(rest[0]), colour(rest[1]));
    } else if (step === 'mode') {
        await client.updateMode(0, rest[0]);
    } else if (step !== 'list') {
        throw new Error('unknown step ' + step);
    }
    // A request after the writes: its answer means the server has read them.
    const after = await client.getControllerData(0);
    console.log(JSON.stringify({
        protocol: client.protocolVersion,
        count,
        name: after.name,
        type: after.type,
        leds: after.leds.map((l) => l.name),
        modes: after.modes.map((m) => m.name),
        activeMode: after.modes[after.activeMode] ? after.modes[after.activeMode].name : null,
        direct,
        zones: after.zones.map((z) => ({ name: z.name, ledsCount: z.ledsCount })),
    }));
    await client.disconnect();
}

main().then(() => process.exit(0), (error) => {
    console.error(String(error && error.stack || error));
    process.exit(1);
});
