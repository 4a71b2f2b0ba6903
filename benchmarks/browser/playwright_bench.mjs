// The same measurements as browser_bench.cpp, with playwright-core on the same browser.
//   node playwright_bench.mjs BROWSER PAGE_URL [LAUNCHES] [ACTIONS]    prints one JSON line
import { chromium } from 'playwright-core';

const [browserPath, pageUrl, launchesArg, actionsArg] = process.argv.slice(2);
const launches = Number(launchesArg || 5);
const actions = Number(actionsArg || 200);
const WARMUP_ACTIONS = 10;
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const options = { executablePath: browserPath, headless: true, args };

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] || 0;
const now = () => performance.now();

const launchMs = [];
for (let i = 0; i < launches; i++) {
  const start = now();
  const browser = await chromium.launch(options);
  const context = await browser.newContext();
  await context.newPage();
  launchMs.push(now() - start);
  await browser.close();
}

const browser = await chromium.launch(options);
const context = await browser.newContext();
const page = await context.newPage();
await page.goto(pageUrl);
const button = page.getByRole('button', { name: '다음으로 이동' });
const field = page.locator('input[name="entryNameIn"]');
const clickMs = [], fillMs = [];
for (let i = 0; i < WARMUP_ACTIONS + actions; i++) {
  const start = now();
  await button.click();
  if (i >= WARMUP_ACTIONS) clickMs.push(now() - start);
}
for (let i = 0; i < WARMUP_ACTIONS + actions; i++) {
  const value = '스캔PC-' + i;
  const start = now();
  await field.fill(value);
  if (i >= WARMUP_ACTIONS) fillMs.push(now() - start);
}
const APPEARANCES = 50;
const appearMs = [];
const late = page.getByRole('button', { name: '나중 단추' });
for (let i = 0; i < WARMUP_ACTIONS + APPEARANCES; i++) {
  await page.evaluate('showLater()');
  await late.click();
  if (i >= WARMUP_ACTIONS) appearMs.push(await page.evaluate('window.reaction'));
}
const clicks = await page.evaluate('window.clicks');
await context.close();
await browser.close();
console.log(JSON.stringify({ launch_ms: +median(launchMs).toFixed(2), click_ms: +median(clickMs).toFixed(2),
                             fill_ms: +median(fillMs).toFixed(2), appear_ms: +median(appearMs).toFixed(2),
                             clicks }));
