// The same device visit as `tavroctl visit`, written with playwright-core: the peer the
// visit benchmark compares against. Same steps, locators, time limits, fixed waits and
// log lines; passwords from TAVRO_LOGIN_PASSWORD and TAVRO_FTP_PASSWORD.
//
//   node playwright_visit.mjs --operation 추가|수정|삭제 --url URL --entry-name NAME
//        [--ftp-server HOST] [--ftp-port PORT] [--login-id ID] [--ftp-user USER] [--browser PATH]
import { chromium } from 'playwright-core';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
  return pairs;
}, []));
const values = {
  operation: args['operation'], url: args['url'], entry_name: args['entry-name'],
  ftp_server: args['ftp-server'] ?? '127.0.0.1', ftp_port: args['ftp-port'] ?? '21',
  login_id: args['login-id'] ?? 'admin', ftp_user: args['ftp-user'] ?? 'anonymous',
  login_password: process.env.TAVRO_LOGIN_PASSWORD ?? '', ftp_password: process.env.TAVRO_FTP_PASSWORD ?? '',
};
const log = line => console.log(line);

async function add_entry(work) {
  await work.getByRole('link', { name: '사용자 추가' }).click();
  await work.locator('#form_STEP').getByText('폴더 수신처').click();
  await work.getByRole('button', { name: '다음으로 이동' }).click();
  await work.locator('input[name="entryNameIn"]').fill(values.entry_name);
  await work.getByRole('button', { name: '다음으로 이동' }).click();
  await work.locator('#form_FOLDER').getByText('프로토콜').click();
  await work.getByRole('radio', { name: 'FTP' }).check();
  await work.locator('input[name="folderPortNoIn"]').fill(values.ftp_port);
  await work.locator('input[name="folderServerNameIn"]').fill(values.ftp_server);
  await work.locator('input[name="folderAuthUserNameIn"]').fill(values.ftp_user);
  await work.locator('input[name="wk_folderPasswordIn"]').fill(values.ftp_password);
  await work.locator('input[name="wk_folderPasswordConfirmIn"]').fill(values.ftp_password);
  await work.getByRole('button', { name: '다음으로 이동' }).click();
  await work.getByRole('button', { name: '확인' }).click();
  log('추가 완료');
}

async function select_entry(work, name) {
  await work.getByRole('rowheader', { name: '이름' }).click();
  const exact = work.getByText(name, { exact: true });
  await exact.click();
  const row = work.locator('tr').filter({ has: exact }).last();  // innermost row holding the name
  if (await row.locator('img').count() > 0) await row.locator('img').first().click();
  await row.getByRole('checkbox').check();
  log('주소록 선택: ' + name);
}

const browser = await chromium.launch({
  executablePath: args['browser'] ?? '/usr/bin/chromium', headless: true,
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});
try {
  const context = await browser.newContext();
  const page = await context.newPage();
  const work_frame = () => page.frameLocator('frame[name="work"]');
  try {
    await page.goto(values.url);
    const header = page.getByTitle('머리글 영역').contentFrame();
    await header.getByRole('link', { name: '로그인' }).click();
    await page.locator('input[name="userid_work"]').fill(values.login_id);
    await page.locator('input[name="password_work"]').fill(values.login_password);
    await page.getByRole('button', { name: '로그인' }).click();
    log('로그인 완료');
    await work_frame().getByRole('link', { name: '장치 관리' }).click();
    await work_frame().getByRole('link', { name: '주소록' }).click();
    await page.waitForTimeout(2000);
    log('주소록 로딩 대기 완료');
    if (values.operation === '추가') {
      await add_entry(work_frame());
    } else {
      await select_entry(work_frame(), values.entry_name);
      let work = work_frame();
      if (values.operation === '수정') {
        await work.getByRole('link', { name: '변경' }).click();
        await page.waitForTimeout(1000);
        work = work_frame();
        await work.locator('#form_STEP').getByText('폴더 수신처').click();
        await work.getByRole('button', { name: '다음으로 이동' }).click();
        await page.waitForTimeout(500);
        work = work_frame();
        await work.locator('input[name="folderPortNoIn"]').fill(values.ftp_port);
        await work.locator('input[name="folderServerNameIn"]').fill(values.ftp_server);
        await work.locator('input[name="folderAuthUserNameIn"]').fill(values.ftp_user);
        page.once('dialog', dialog => { log('알람 확인'); dialog.accept(); });
        await work.getByRole('button', { name: '다음으로 이동' }).waitFor({ state: 'visible' });
        await work.getByRole('button', { name: '다음으로 이동' }).click();
        log('다음으로 이동 완료');
        await page.waitForTimeout(800);
        try {
          work = work_frame();
          await work.getByRole('button', { name: '확인' }).waitFor({ state: 'visible', timeout: 3000 });
          await work.getByRole('button', { name: '확인' }).click();
          log('확인 완료');
        } catch {
          await page.getByRole('button', { name: '확인' }).click({ timeout: 3000 });
          log('확인 완료');
        }
        await page.waitForTimeout(500);
        log('수정 완료');
      } else {
        page.once('dialog', dialog => dialog.accept());
        await work.getByRole('listitem').filter({ hasText: '삭제' }).click();
        await page.waitForTimeout(500);
        log('삭제 완료');
      }
    }
    await page.waitForTimeout(1000);
    await page.getByTitle('머리글 영역').contentFrame().getByRole('link', { name: '로그아웃' }).click();
    // As the visit does: let the logout reach the device before the browser closes.
    await page.getByTitle('머리글 영역').contentFrame().getByRole('link', { name: '로그인' })
      .waitFor({ state: 'visible', timeout: 3000 }).catch(() => {});
    log('로그아웃 완료');
  } catch (error) {
    log('오류: ' + error.message);
    process.exitCode = 1;
  }
  await context.close();
} finally {
  await browser.close();
}
